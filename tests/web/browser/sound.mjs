// Test sounds made by code: an 8-bit stereo 8 kHz WAV file (the virtual card's line format), each sample given
// by left(i) and right(i), 0..255 around 128.
import fs from 'node:fs';

export function writeStereoWav(file, seconds, left, right) {
  const rate = 8000, frames = rate * seconds;
  const b = Buffer.alloc(44 + frames * 2);
  b.write('RIFF', 0); b.writeUInt32LE(36 + frames * 2, 4); b.write('WAVEfmt ', 8);
  b.writeUInt32LE(16, 16); b.writeUInt16LE(1, 20); b.writeUInt16LE(2, 22); b.writeUInt32LE(rate, 24);
  b.writeUInt32LE(rate * 2, 28); b.writeUInt16LE(2, 32); b.writeUInt16LE(8, 34); b.write('data', 36);
  b.writeUInt32LE(frames * 2, 40);
  for (let i = 0; i < frames; i++) {
    b[44 + 2 * i] = left(i, rate);
    b[45 + 2 * i] = right(i, rate);
  }
  fs.writeFileSync(file, b);
}
