import { createHash, randomBytes } from 'node:crypto';

// Seed records get stable ids derived from a name, so a restarted service answers with the same
// addresses; records made at run time get random ones. Both have the version-4 form.
function formatUuid(bytes) {
  const b = Buffer.from(bytes.subarray(0, 16));
  b[6] = (b[6] & 0x0f) | 0x40;
  b[8] = (b[8] & 0x3f) | 0x80;
  const hex = b.toString('hex');
  return `${hex.slice(0, 8)}-${hex.slice(8, 12)}-${hex.slice(12, 16)}-${hex.slice(16, 20)}-${hex.slice(20)}`;
}

export function stableUuid(name) {
  return formatUuid(createHash('sha256').update(`quorvane-stand-in:${name}`).digest());
}

export function randomUuid() {
  return formatUuid(randomBytes(16));
}

export function randomToken(bytes = 32) {
  return randomBytes(bytes).toString('base64url');
}

export const UUID_PATTERN = /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/i;
