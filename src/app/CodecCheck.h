#pragma once
// Whether the codec of a format code converts to and from 8-bit PCM here (kept apart from the capture headers,
// whose wave format has the same name as the codecs').

bool CodecConvertsWithPcm(int code);
