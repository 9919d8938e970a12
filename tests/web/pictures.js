// Pictures made by the tests for huewarp-prepare: RGBA pixels, and the same pixels as a PNG that
// any decoder reads back exactly (8-bit RGBA, no gamma, no colour profile, no interlace).
'use strict';
const zlib = require('zlib');
const {zipCrc32} = require('../../web/zip.js');  // PNG's chunks carry the same CRC-32

function chunk(type, data) {
  const typed = Buffer.concat([Buffer.from(type, 'latin1'), data]);
  const length = Buffer.alloc(4);
  length.writeUInt32BE(data.length);
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(zipCrc32(typed));
  return Buffer.concat([length, typed, crc]);
}

// rgba null: a PNG that declares the size and holds no pixels (all a refusal reads of it).
function encodePng(width, height, rgba) {
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header[8] = 8;  // bits a channel
  header[9] = 6;  // RGBA
  const rowBytes = width * 4;
  const rows = Buffer.alloc(rgba ? height * (rowBytes + 1) : 0);  // each row with filter 0
  for (let y = 0; rgba && y < height; y++) {
    Buffer.from(rgba.buffer, rgba.byteOffset + y * rowBytes, rowBytes)
        .copy(rows, y * (rowBytes + 1) + 1);
  }
  return Buffer.concat([Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]), chunk('IHDR', header),
                        chunk('IDAT', zlib.deflateSync(rows)), chunk('IEND', Buffer.alloc(0))]);
}

// A picture with what preparing has to get right: smooth ramps of red and green (dithering),
// a disc of grained red on flat green (many close colours), a fine pattern of every blue and,
// if asked, a band of partly transparent pixels (laid on black). The grain comes from a seed.
function testPicture(width, height, {transparent = false, seed = 1} = {}) {
  const rgba = new Uint8Array(width * height * 4);  // fractions are cut off as they are stored
  let state = seed;
  const grain = () => {
    state = (state * 1103515245 + 12345) & 0x7fffffff;
    return state / 0x7fffffff;
  };
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      const i = (y * width + x) * 4;
      const dx = x - width / 2;
      const dy = y - height / 2;
      const inDisc = dx * dx + dy * dy < (height / 3) ** 2;
      rgba[i] = inDisc ? 200 + grain() * 40 : (x * 255) / width;
      rgba[i + 1] = inDisc ? 60 : (y * 255) / height;
      rgba[i + 2] = (x ^ y) & 255;
      rgba[i + 3] = transparent && x < width / 5 ? (x * 255 * 5) / width : 255;
    }
  }
  return rgba;
}

module.exports = {encodePng, testPicture};
