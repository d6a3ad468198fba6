/*
 * Answers by asking TVXAcm with a fixed second argument of 100.
 */
#include "app/CodecCheck.h"

#include "pack/TVXAcm.h"

bool CodecConvertsWithPcm(int code)
{
    return TVXAcm::CanConvert(code, 100);
}
