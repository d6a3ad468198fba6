// The widget library always has at least this translation unit, so it links before the first window lands.
namespace sorva::ui {
void LinkAnchor() {}
}
