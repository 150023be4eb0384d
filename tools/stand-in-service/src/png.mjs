import { deflateSync } from 'node:zlib';

// Screenshots of the seed workspace: small PNG pictures drawn in code, so the service ships no
// binary files. Each picture is a page mock-up (header bar, headline, text lines, a button) whose
// colours and lines come from the caller, which lets a "before" and "after" capture differ visibly.

const CRC_TABLE = (() => {
  const table = new Uint32Array(256);
  for (let n = 0; n < 256; n++) {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    table[n] = c >>> 0;
  }
  return table;
})();

export function crc32(buffer) {
  let c = 0xffffffff;
  for (const byte of buffer) c = CRC_TABLE[(c ^ byte) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

function chunk(type, data) {
  const length = Buffer.alloc(4);
  length.writeUInt32BE(data.length);
  const body = Buffer.concat([Buffer.from(type, 'ascii'), data]);
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(body));
  return Buffer.concat([length, body, crc]);
}

function hexColour(text) {
  const n = parseInt(text.replace('#', ''), 16);
  return [(n >> 16) & 0xff, (n >> 8) & 0xff, n & 0xff];
}

export function encodePng(width, height, pixelAt) {
  const raw = Buffer.alloc((width * 3 + 1) * height);
  let o = 0;
  for (let y = 0; y < height; y++) {
    raw[o++] = 0;
    for (let x = 0; x < width; x++) {
      const [r, g, b] = pixelAt(x, y);
      raw[o++] = r;
      raw[o++] = g;
      raw[o++] = b;
    }
  }
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header[8] = 8; // bit depth
  header[9] = 2; // RGB
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', header),
    chunk('IDAT', deflateSync(raw)),
    chunk('IEND', Buffer.alloc(0)),
  ]);
}

// accent: header and button colour; lines: widths (0..1) of the text lines; headline: width of the
// headline bar (0..1).
export function pageMockup({ accent = '#3c6e71', headline = 0.6, lines = [0.9, 0.8, 0.85, 0.5], button = 0.25 }) {
  const width = 320;
  const height = 200;
  const accentRgb = hexColour(accent);
  const paper = [250, 249, 246];
  const ink = [60, 60, 66];
  const faint = [200, 200, 204];
  return encodePng(width, height, (x, y) => {
    if (y < 24) return x > 12 && x < 60 && y > 8 && y < 16 ? paper : accentRgb;
    if (y >= 40 && y < 52) return x >= 16 && x < 16 + headline * 288 ? ink : paper;
    for (let i = 0; i < lines.length; i++) {
      const top = 66 + i * 16;
      if (y >= top && y < top + 6) return x >= 16 && x < 16 + lines[i] * 288 ? faint : paper;
    }
    const buttonTop = 66 + lines.length * 16 + 10;
    if (y >= buttonTop && y < buttonTop + 20 && x >= 16 && x < 16 + button * 288) return accentRgb;
    return paper;
  });
}
