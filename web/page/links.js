// Links and keys to share: a run's keys packed into the address, and read back from it.
import { $, demo, linkField, params, runtime, saveBlob, setStatus } from './page.js';

// ---- links: the keys of a run, packed into the address ---------------------------------------
//
// A link carries the key script in ?k=: its events packed column by column (the frame steps,
// then the keys, each key's press or release told only where it is not the expected one), then
// deflated and written in base64url. A run of thousands of events fits in a few thousand
// characters, where the script's text would need tens of thousands. Links with ?keys= (the text
// itself) still open.
//
// Everything in a link may be hostile: each step has a limit, and the inflating stops at it.

const linkLimit = 8000;                // characters: what every common server takes
const scriptByteLimit = 2 * 1024 * 1024;  // the longest key script the page reads
const packedByteLimit = 1024 * 1024;   // a packed script of the most events is well below this
const packedTextLimit = 200000;        // characters of ?k=
const packFormat = 1;

function pushCount(out, value) {
  while (value >= 0x80) {
    out.push((value % 0x80) | 0x80);
    value = Math.floor(value / 0x80);
  }
  out.push(value);
}

// The packed bytes of a script, or null for a text that is not lines of events and comments.
function packScript(text) {
  const tokens = [];
  const tokenIndex = new Map();
  const steps = [];
  const keys = [];
  const held = [];
  let last = 0;
  for (const line of text.split('\n')) {
    if (line === '' || line.startsWith('#')) continue;
    const event = /^(\d{1,10}) (press|release) ([0-9A-Za-z:]{1,16})$/.exec(line);
    if (!event || Number(event[1]) < last || Number(event[1]) > 0xffffffff) return null;
    const frame = Number(event[1]);
    const press = event[2] === 'press';
    if (!tokenIndex.has(event[3])) {
      tokenIndex.set(event[3], tokens.length);
      tokens.push(event[3]);
      held.push(false);
    }
    const token = tokenIndex.get(event[3]);
    steps.push(frame - last);
    // A key that is up is pressed next, one that is down released; Pause is only pressed.
    keys.push(token * 2 + (press === !held[token] ? 0 : 1));
    held[token] = press && event[3] !== 'pause';
    last = frame;
  }
  const out = [packFormat];
  pushCount(out, tokens.length);
  for (const token of tokens) {
    pushCount(out, token.length);
    for (let i = 0; i < token.length; ++i) out.push(token.charCodeAt(i));
  }
  pushCount(out, steps.length);
  for (const step of steps) pushCount(out, step);
  for (const key of keys) pushCount(out, key);
  return new Uint8Array(out);
}

// The script of packed bytes: { text } or { error }.
function unpackScript(bytes) {
  let at = 0;
  const damaged = { error: 'the link\'s keys are damaged' };
  const count = () => {
    let value = 0;
    for (let scale = 1; at < bytes.length && scale <= 0x10000000; scale *= 0x80) {
      const byte = bytes[at++];
      value += (byte & 0x7f) * scale;
      if (byte < 0x80) return value;
    }
    return null;
  };
  if (bytes[at++] !== packFormat) return { error: 'the link\'s keys are in a form this page ' +
                                                  'does not know' };
  const tokenCount = count();
  if (tokenCount === null || tokenCount > 512) return damaged;
  const tokens = [];
  for (let i = 0; i < tokenCount; ++i) {
    const length = count();
    if (length === null || length < 1 || length > 16 || at + length > bytes.length) return damaged;
    const token = String.fromCharCode(...bytes.subarray(at, at + length));
    at += length;
    if (!/^[0-9A-Za-z:]+$/.test(token)) return damaged;
    tokens.push(token);
  }
  const eventCount = count();
  if (eventCount === null) return damaged;
  if (eventCount > runtime.limits.scriptEvents) {
    return { error: `the link holds ${eventCount} key events, more than the ` +
                    `${runtime.limits.scriptEvents} a key script may hold` };
  }
  const frames = new Array(eventCount);
  let frame = 0;
  for (let i = 0; i < eventCount; ++i) {
    const step = count();
    if (step === null) return damaged;
    frame += step;
    if (frame > 0xffffffff) return damaged;
    frames[i] = frame;
  }
  const held = tokens.map(() => false);
  const lines = ['# keys from a link'];
  for (let i = 0; i < eventCount; ++i) {
    const key = count();
    if (key === null || (key >> 1) >= tokens.length) return damaged;
    const token = key >> 1;
    const press = !held[token] !== ((key & 1) === 1);
    held[token] = press && tokens[token] !== 'pause';
    lines.push(`${frames[i]} ${press ? 'press' : 'release'} ${tokens[token]}`);
  }
  if (at !== bytes.length) return damaged;
  return { text: lines.join('\n') + '\n' };
}

function base64url(bytes) {
  let binary = '';
  for (let i = 0; i < bytes.length; i += 0x8000) {
    binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  }
  return btoa(binary).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
}

// The bytes of a base64url text, or null when it is none.
function fromBase64url(text) {
  if (!/^[A-Za-z0-9_-]*$/.test(text) || text.length % 4 === 1) return null;
  const binary = atob(text.replace(/-/g, '+').replace(/_/g, '/'));
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; ++i) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

async function deflate(bytes) {
  const stream = new Blob([bytes]).stream().pipeThrough(new CompressionStream('deflate-raw'));
  return new Uint8Array(await new Response(stream).arrayBuffer());
}

// The inflated bytes, or null when they are not deflate data; 'too long' past `limit` bytes. The
// input goes in by small slices, so that no slice can unpack to much more than the limit.
async function inflateLimited(bytes, limit) {
  let offset = 0;
  const source = new ReadableStream({
    pull(controller) {
      if (offset >= bytes.length) {
        controller.close();
        return;
      }
      controller.enqueue(bytes.slice(offset, offset + 256));
      offset += 256;
    },
  }, { highWaterMark: 0 });
  const reader = source.pipeThrough(new DecompressionStream('deflate-raw')).getReader();
  const parts = [];
  let total = 0;
  try {
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      total += value.length;
      if (total > limit) {
        reader.cancel().catch(() => {});
        return 'too long';
      }
      parts.push(value);
    }
  } catch (e) {
    return null;
  }
  const out = new Uint8Array(total);
  let at = 0;
  for (const part of parts) {
    out.set(part, at);
    at += part.length;
  }
  return out;
}

// The key script the address gives: { text } (null without one) or { error }.
export async function scriptFromAddress() {
  if (params.has('k')) {
    const packed = params.get('k');
    if (packed.length > packedTextLimit) {
      return { error: `the link's keys are longer than any run's (${packed.length} characters)` };
    }
    const bytes = fromBase64url(packed);
    if (bytes === null) return { error: 'the link\'s keys are damaged (not base64url)' };
    if (typeof DecompressionStream !== 'function') {
      return { error: 'this browser cannot unpack the link\'s keys' };
    }
    const inflated = await inflateLimited(bytes, packedByteLimit);
    if (inflated === null) return { error: 'the link\'s keys are damaged (they do not unpack)' };
    if (inflated === 'too long') {
      return { error: 'the link\'s keys unpack to more than any run holds' };
    }
    return unpackScript(inflated);
  }
  const text = params.get('keys');
  if (text !== null && text.length > scriptByteLimit) {
    return { error: 'the link\'s key script is longer than any run\'s' };
  }
  return { text };
}

// A link that replays `text`: packed where it can be, else the text itself.
async function linkFor(text) {
  const page = `${location.origin}${location.pathname}`;
  const packed = packScript(text);
  if (packed !== null && typeof CompressionStream === 'function') {
    return `${page}?k=${base64url(await deflate(packed))}`;
  }
  return `${page}?keys=${encodeURIComponent(text)}`;
}

// Gives the show a key script; '' when it reads it, else why not.
export function setKeyScript(text) {
  const bytes = new TextEncoder().encode(text);
  if (bytes.length > scriptByteLimit) return 'the key script is longer than any run\'s';
  const at = Module._web_key_script_buffer(bytes.length);
  Module.HEAPU8.set(bytes, at);
  return Module.UTF8ToString(Module._web_set_key_script(at));
}

// ---- share: the keys of the run so far ------------------------------------------------------

function recordText() {
  return Module.UTF8ToString(Module._web_record_text());
}

$('copy-link').addEventListener('click', async () => {
  if (!runtime.ready) return;
  const link = await linkFor(recordText());
  if (link.length > linkLimit) {
    demo.link = '';
    linkField.hidden = true;
    setStatus(`The keys of this run make a link of ${link.length} characters, too long to open ` +
              'everywhere: Download keys saves them as a file.');
    return;
  }
  demo.link = link;
  linkField.value = demo.link;
  try {
    await navigator.clipboard.writeText(demo.link);
    linkField.hidden = true;
    setStatus('The link to this run is on the clipboard.');
  } catch (e) {
    // Without the clipboard, the link is there to be copied by hand.
    linkField.hidden = false;
    linkField.select();
    setStatus('Copy the link from the field.');
  }
});

$('download-keys').addEventListener('click', () => {
  if (!runtime.ready) return;
  saveBlob(new Blob([recordText()], { type: 'text/plain' }), 'three-keys.txt');
});
