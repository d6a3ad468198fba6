// Numeric arrays: set-up per element type, conversions, windows and borrowed storage.

#include "pack/TArray2D.h"

#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>
#include <stdexcept>

// Checks TArray1D and TArray2D element by element against tables of expected numbers. Each test
// builds its own arrays, writes through one accessor and reads back through another, so it pins
// down index bounds, rounding and storage size together. Misuse of an index range is expected to
// throw, while a file transfer that does not fit only returns false or null.
TEST(Array, SetUpPerElementType)
{
    // Stride counts elements per row, so the byte size is stride times element size. Code 2 rounds
    // its stride up: 6 elements take 8 bytes, while code 3 keeps 6. An upper bound one below the
    // lower one gives a valid empty array.
    struct Case {
        quint8 code;
        qint32 lo, hi, count, elemSize, stride, byteSize;
    } cases[] = {
        {3, 0, -1, 0, 1, 0, 0},    {2, 0, 5, 6, 1, 8, 8},   {3, 0, 5, 6, 1, 6, 6},    {0, -4, 3, 8, 1, 8, 8},
        {6, 1, 10, 10, 2, 10, 20}, {8, 0, 2, 3, 2, 3, 6},   {10, 0, 2, 3, 4, 3, 12},  {13, 0, 1, 2, 8, 2, 16},
        {14, 0, 3, 4, 4, 4, 16},   {17, 0, 3, 4, 8, 4, 32}, {19, 0, 3, 4, 10, 4, 40}, {26, 0, 9, 10, 1, 10, 10},
    };
    for (const auto& c : cases) {
        TArray1D a(c.lo, c.hi, c.code);
        SCOPED_TRACE(int(c.code));
        EXPECT_EQ(a.Count(), c.count);
        EXPECT_EQ(a.ElemSize(), c.elemSize);
        EXPECT_EQ(a.Stride(), c.stride);
        EXPECT_EQ(a.ByteSize(), c.byteSize);
        EXPECT_FALSE(a.Borrowed());
        if (c.code != 26) {
            for (qint32 i = c.lo; i <= c.hi; ++i) {
                EXPECT_EQ(a.GetInt(i), 0);
            }
        }
    }
    EXPECT_THROW(TArray1D(0, 0, 4), std::invalid_argument);
    // Only hi = lo - 1 means empty; 5 to 2 lies further below and is refused.
    EXPECT_THROW(TArray1D(5, 2, 3), std::invalid_argument);
}

TEST(Array, IntegerAndFloatConversions)
{
    // Halves go to the even neighbour, so 2.5 gives 2, 3.5 gives 4 and -7.5 gives -8.
    struct Case {
        quint8 code;
        long double stored; // written with SetFloat
        qint64 asInt; // read back with GetInt
    } floats[] = {{14, 2.5L, 2}, {14, 3.5L, 4}, {16, -2.5L, -2}, {19, 1e10L, 10000000000ll},
                  {3, 2.5L, 2},  {3, 3.5L, 4},  {10, -7.5L, -8}};
    for (const auto& c : floats) {
        TArray1D a(0, 0, c.code);
        a.SetFloat(0, c.stored);
        EXPECT_EQ(a.GetInt(0), c.asInt) << int(c.code) << " " << double(c.stored);
    }
    // Values too wide for the element keep their low bits, read with the element's sign: 300 - 256
    // = 44, and 0x18000 leaves 0x8000, which is -32768.
    struct IntCase {
        quint8 code;
        qint64 set, get;
    } ints[] = {{3, 300, 44},   {0, 0xFF, -1},           {3, 0xFF, 255}, {6, 0x18000, -32768},
                {8, -1, 65535}, {10, 0x1FFFFFFFFll, -1}, {13, -5, -5},   {14, 7, 7}};
    for (const auto& c : ints) {
        TArray1D a(0, 0, c.code);
        a.SetInt(0, c.set);
        EXPECT_EQ(a.GetInt(0), c.get) << int(c.code);
    }
    TArray1D ext(0, 0, 19);
    ext.SetFloat(0, 1.0L / 3);
    EXPECT_EQ(ext.GetFloat(0), 1.0L / 3); // the 80-bit format keeps a long double exactly
    ext.SetFloat(0, -INFINITY);
    EXPECT_TRUE(std::isinf(ext.GetFloat(0)));
    EXPECT_EQ(RoundHalfEven(NAN), 0);
}

TEST(Array, FillCopyAndRebase)
{
    TArray1D a(-4, 3, 3);
    a.Fill(-4, 4, 9);
    // The end index is exclusive: this clears -4 to -1 and leaves index 0 at 9.
    a.Fill(-4, 0, 0);
    for (qint32 i = -4; i < 0; ++i)
        EXPECT_EQ(a.GetInt(i), 0);
    EXPECT_EQ(a.GetInt(0), 9);

    TArray1D b(0, 1999, 3);
    for (qint32 i = 0; i < 2000; ++i)
        b.SetInt(i, i % 251);
    // Rebase narrows the visible window without moving data: index 1600 still reads 1600 % 251 =
    // 94.
    b.Rebase(1600, 100);
    EXPECT_EQ(b.Count(), 100);
    EXPECT_EQ(b.Lo(), 1600);
    EXPECT_EQ(b.Hi(), 1699);
    EXPECT_EQ(b.GetInt(1600), 1600 % 251);
    EXPECT_THROW(b.GetInt(1700), std::out_of_range);
    EXPECT_THROW(b.Rebase(1950, 100), std::out_of_range); // past the storage
    b.Rebase(0, 2000); // back to the whole storage
    EXPECT_EQ(b.GetInt(1999), 1999 % 251);

    auto copy = a.CreateCopy();
    EXPECT_EQ(copy->Lo(), -4);
    EXPECT_EQ(copy->GetInt(2), 9);
    TArray1D target(10, 19, 3);
    // The last argument is the last source index, inclusive, so 0 to 3 land on 12 to 15.
    target.CopyRange(a, 0, 12, 3);
    EXPECT_EQ(target.GetInt(11), 0);
    EXPECT_EQ(target.GetInt(12), 9);
    EXPECT_EQ(target.GetInt(15), 9);
    // Eight elements from index 18 would end at 25, past the upper bound 19.
    EXPECT_THROW(target.CopyRange(a, -4, 18, 3), std::out_of_range);
}

TEST(Array, BorrowedMemoryOutlivesTheArray)
{
    quint8 memory[16];
    for (int i = 0; i < 16; ++i)
        memory[i] = quint8(i);
    {
        // The array works directly on the caller's memory, so the write of 50 must still be there
        // after the array is gone.
        auto a = TArray1D::CreateOver(0, memory, 15);
        EXPECT_TRUE(a->Borrowed());
        EXPECT_EQ(a->GetInt(5), 5);
        a->SetInt(5, 50);
    }
    EXPECT_EQ(memory[5], 50);
    EXPECT_EQ(memory[15], 15);
}

TEST(Array, FilesInAndOut)
{
    QTemporaryDir dir;
    TArray1D a(0, 9, 3);
    for (qint32 i = 0; i < 10; ++i)
        a.SetInt(i, 100 + i);
    ASSERT_TRUE(a.SaveToFile(dir.path() + "/a.bin"));
    // Reading starts 5 into the file, so the first element is 105.
    auto b = TArray1D::CreateFromFile(dir.path() + "/a.bin", 0, 4, 5);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->GetInt(0), 105);
    EXPECT_FALSE(TArray1D::CreateFromFile(dir.path() + "/a.bin", 0, 9, 5)); // past the end
    TArray1D c(0, 9, 3);
    // Here the middle argument is a count: three elements fill indexes 2 to 4, and index 4 gets
    // 102.
    EXPECT_TRUE(c.LoadFromFile(dir.path() + "/a.bin", 2, 3, 0));
    EXPECT_EQ(c.GetInt(4), 102);
    EXPECT_FALSE(c.LoadFromFile(dir.path() + "/a.bin", 8, 3, 0)); // would run past the array
}

TEST(Array2D, RowsAndRectangles)
{
    TArray2D a(0, 5, 2, 0, 2); // 6 columns padded to 8, 3 rows
    EXPECT_EQ(a.Stride(), 8);
    EXPECT_EQ(a.ByteSize(), 24);
    EXPECT_EQ(a.ItemAddress(1, 2), a.Data() + 1 + 2 * 8);
    for (qint32 r = 0; r <= 2; ++r)
        for (qint32 c = 0; c <= 5; ++c)
            a.SetInt(c, r, r * 10 + c);
    TArray2D b(-1, 4, 3, 5, 7); // ranges that do not start at 0
    // Columns 1 to 3 of rows 1 and 2 go to column 0, row 6, so source (3, 2) with 23 arrives at
    // (2, 7).
    b.CopyRect(a, 1, 3, 1, 2, 0, 6);
    EXPECT_EQ(b.GetInt(0, 6), 11);
    EXPECT_EQ(b.GetInt(2, 7), 23);
    EXPECT_EQ(b.GetInt(-1, 6), 0);
    // Three rows placed from row 6 would need row 8, and six columns from 0 would need column 5.
    EXPECT_THROW(b.CopyRect(a, 0, 5, 0, 2, 0, 6), std::out_of_range); // does not fit
    auto copy = a.CreateCopy();
    EXPECT_EQ(static_cast<TArray2D&>(*copy).GetInt(5, 2), 25);
}
