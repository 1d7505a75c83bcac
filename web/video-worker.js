// "Download video", off the page's thread: a second instance of the show (three-video.js, the
// video host of src/hosts/page_video) runs the run's keys to the end, frame by frame as the
// encoder takes them, and the module playing at the first frame is rendered offline by the
// page's own libopenmpt, as far as the frames have come each time. mediabunny muxes what the
// browser's WebCodecs encode. One worker makes one video; the page ends it to cancel.
//
// In:  { keys, files: [[path under DATA, ArrayBuffer]], scale, fps, container, video, audio,
//        encoding } (container 'webm' or 'mp4'; video and audio { name, codec }: the codec as
//        mediabunny names it and the WebCodecs codec string the page found the browser encodes;
//        encoding: the video encoder's latencyMode and bitrateMode, with its bitrate or, for
//        bitrateMode 'quantizer', the quantizer of every frame)
// Out: { type: 'progress', frames }, then { type: 'done', buffer, frames, seconds } or
//      { type: 'failed', reason }.
import createThreeVideo from './three-video.js';
import libopenmptFactory from './chiptune3/libopenmpt.worklet.js';
import {
  AudioSample, AudioSampleSource, BufferTarget, EncodedPacket, EncodedVideoPacketSource,
  Mp4OutputFormat, Output, WebMOutputFormat,
} from './mediabunny/mediabunny.min.mjs';

const soundRate = 48000;
// What the video host makes: BT.709 in limited range.
const colorSpace = { primaries: 'bt709', transfer: 'bt709', matrix: 'bt709', fullRange: false };

// The sound track: the module rendered as the page's player plays it (chiptune3's settings),
// from its first order, silence after its end or throughout when none played.
function soundTrack(mpt, bytes, loop) {
  const chunk = 4800;
  const left = mpt._malloc(chunk * 4);
  const right = mpt._malloc(chunk * 4);
  let module = 0;
  if (bytes) {
    const file = mpt._malloc(bytes.byteLength);
    mpt.HEAPU8.set(new Uint8Array(bytes), file);
    module = mpt._openmpt_module_create_from_memory(file, bytes.byteLength, 0, 0, 0);
    mpt._free(file);
    if (module !== 0) {
      const text = (value) => {
        const at = mpt._malloc(value.length + 1);
        for (let i = 0; i < value.length; ++i) mpt.HEAPU8[at + i] = value.charCodeAt(i);
        mpt.HEAPU8[at + value.length] = 0;
        return at;
      };
      for (const [key, value] of [['render.resampler.emulate_amiga', '1'],
                                  ['render.resampler.emulate_amiga_type', 'a1200']]) {
        const k = text(key);
        const v = text(value);
        mpt._openmpt_module_ctl_set(module, k, v);
        mpt._free(k);
        mpt._free(v);
      }
      mpt._openmpt_module_set_repeat_count(module, loop ? -1 : 0);
      mpt._openmpt_module_set_render_param(module, 2, 100);  // stereo separation, percent
      mpt._openmpt_module_set_render_param(module, 3, 0);    // interpolation: the default
    }
  }
  let ended = module === 0;
  // The next `count` sample frames (at most `chunk`), left channel then right.
  return (count) => {
    const planes = new Float32Array(count * 2);
    let done = 0;
    while (!ended && done < count) {
      const got = mpt._openmpt_module_read_float_stereo(module, soundRate, count - done, left,
                                                        right);
      if (got === 0) {
        ended = true;
        break;
      }
      planes.set(mpt.HEAPF32.subarray(left >> 2, (left >> 2) + got), done);
      planes.set(mpt.HEAPF32.subarray(right >> 2, (right >> 2) + got), count + done);
      done += got;
    }
    return planes;
  };
}

// The frames are encoded in pieces of a second, each from a key frame, by two encoders at once,
// piece i by encoder i % 2. The show runs up to a piece ahead (some 115 MB of frames waiting), and
// the pieces go to the muxer in order as they are done; for one encoder, 8 frames ahead. A browser's software encoder of a picture
// this size runs 4 threads, and VP8's spin while they wait for each other: two VP8 encoders and
// the show on 4 cores took 20 times longer than one, so two only where each thread has a core
// (12 or more). One encoder, and a key frame every 2 seconds, on fewer than 4 cores and for MP4,
// whose H.264 parameter sets are the first encoder's alone.
function videoLanes(request, pictures) {
  const fps = request.fps;
  const cores = navigator.hardwareConcurrency;
  const count = request.container === 'webm' &&
                cores >= (request.video.name === 'vp8' ? 12 : 4) ? 2 : 1;
  const span = count > 1 ? fps : 2 * fps;
  const ahead = count > 1 ? span + 2 : 8;  // frames an encoder may have waiting
  const { quantizer, ...settings } = request.encoding;
  const config = {
    codec: request.video.codec, width: 320 * request.scale, height: 240 * request.scale,
    framerate: fps, ...settings,
  };
  // A quantizer goes with every frame, under the codec's own name.
  const frameOptions = quantizer === undefined ? {} : { [request.video.name]: { quantizer } };
  if (request.video.name === 'avc') config.avc = { format: 'avc' };
  let failure = null;
  const pieces = new Map();  // piece -> [{ packet, meta }], as its encoder gives them
  let nextPiece = 0;         // the first piece not yet muxed
  let muxed = Promise.resolve();
  let first = true;
  const muxPiece = (piece) => {
    for (const { packet, meta } of pieces.get(piece) || []) {
      const withConfig = first ? meta : undefined;
      first = false;
      muxed = muxed.then(() => pictures.add(packet, withConfig));
    }
    pieces.delete(piece);
  };
  const encoders = [];
  for (let i = 0; i < count; ++i) {
    const encoder = new VideoEncoder({
      output: (chunk, meta) => {
        const index = Math.round(chunk.timestamp * fps / 1e6);
        const piece = Math.floor(index / span);
        if (!pieces.has(piece)) pieces.set(piece, []);
        const list = pieces.get(piece);
        list.push({ packet: EncodedPacket.fromEncodedChunk(chunk), meta });
        // A piece is done when its last frame is out; its successor's encoder may be ahead.
        while (pieces.has(nextPiece) && pieces.get(nextPiece).length === span) muxPiece(nextPiece++);
      },
      error: (e) => { failure = e; },
    });
    encoder.configure(config);
    encoders.push(encoder);
  }
  const check = () => {
    if (failure) throw failure;
  };
  return {
    // Frame `index` to its piece's encoder, once that encoder has room for a piece ahead.
    async encode(frame, index) {
      check();
      const piece = Math.floor(index / span);
      const encoder = encoders[piece % count];
      while (encoder.encodeQueueSize >= ahead) {
        // An encoder that fails takes no more frames: look again now and then.
        await new Promise((resolve) => {
          encoder.addEventListener('dequeue', resolve, { once: true });
          setTimeout(resolve, 200);
        });
        check();
      }
      encoder.encode(frame, { keyFrame: index % span === 0, ...frameOptions });
      await muxed;
    },
    // Every frame encoded and muxed, the encoders closed.
    async finish(frames) {
      await Promise.all(encoders.map((encoder) => encoder.flush()));
      check();
      const pieceCount = Math.ceil(frames / span);
      while (nextPiece < pieceCount) muxPiece(nextPiece++);
      await muxed;
      for (const encoder of encoders) encoder.close();
    },
  };
}

async function makeVideo(request) {
  const fps = request.fps;
  // Both WebAssembly modules compile meanwhile.
  const mptLoading = libopenmptFactory();
  const output = new Output({
    format: request.container === 'mp4' ? new Mp4OutputFormat({ fastStart: 'in-memory' })
                                         : new WebMOutputFormat(),
    target: new BufferTarget(),
  });
  const pictures = new EncodedVideoPacketSource(request.video.name);
  const lanes = videoLanes(request, pictures);
  // Opus in short packets: the track's last packet then ends within a frame of the pictures,
  // so that the file lasts as long as the capture's video.
  const sound = new AudioSampleSource({
    codec: request.audio.name, fullCodecString: request.audio.codec, bitrate: 128000,
    onEncoderConfig: (config) => { if (config.opus) config.opus.frameDuration = 5000; },
  });
  output.addVideoTrack(pictures, { frameRate: fps });
  output.addAudioTrack(sound);
  await output.start();

  let mpt = null;
  let track = null;   // the renderer, from the first frame on
  let written = 0;    // sample frames of the track so far
  let frames = 0;     // video frames so far
  let last = null;    // the frame on show, for a wait

  // The sound track up to sample frame `due`, in pieces of a quarter of a second or more (the
  // muxer interleaves them with the frames).
  const soundUpTo = async (due, all = false) => {
    if (!track) track = soundTrack(mpt, null, false);
    if (!all && due - written < soundRate / 4) return;
    while (written < due) {
      const count = Math.min(4800, due - written);
      const sample = new AudioSample({
        data: track(count), format: 'f32-planar', numberOfChannels: 2, sampleRate: soundRate,
        timestamp: written / soundRate,
      });
      await sound.add(sample);
      sample.close();
      written += count;
    }
  };
  // The frame on show once more, as the next frame of the video.
  const picture = async () => {
    const frame = new VideoFrame(last, {
      timestamp: Math.round(frames * 1e6 / fps), duration: Math.round(1e6 / fps),
    });
    try {
      await lanes.encode(frame, frames);
    } finally {
      frame.close();
    }
    frames += 1;
    if (frames % 15 === 0) postMessage({ type: 'progress', frames });
  };

  let finished;
  const showEnded = new Promise((resolve) => { finished = resolve; });
  // A step that fails ends the video; the show stays where it is until the page ends the worker.
  const step = (work) => async (...args) => {
    try {
      await work(...args);
    } catch (e) {
      finished({ failed: String(e && e.message ? e.message : e) });
      await new Promise(() => {});
    }
  };
  const show = await createThreeVideo({
    print: () => {},
    printErr: () => {},
    onAbort: (what) => finished({ failed: `the show stopped: ${what}` }),
    videoHost: {
      music(bytes, loop) { track = soundTrack(mpt, bytes, loop); },
      frame: step(async (at, w, h, due) => {
        if (last) last.close();
        last = new VideoFrame(show.HEAPU8.subarray(at, at + w * h * 3 / 2), {
          format: 'I420', codedWidth: w, codedHeight: h, timestamp: 0, colorSpace,
        });
        await soundUpTo(due);
        await picture();
      }),
      hold: step(async (copies, due) => {
        for (let i = 0; i < copies; ++i) await picture();
        await soundUpTo(due);
      }),
      ended(status, due) { finished({ status, due }); },
    },
  });
  for (const [name, bytes] of request.files) {
    const path = `/show/DATA/${name}`;
    show.FS.mkdirTree(path.slice(0, path.lastIndexOf('/')));
    show.FS.writeFile(path, new Uint8Array(bytes));
  }
  mpt = await mptLoading;
  const error = show.ccall('web_video_set_key_script', 'string', ['string'], [request.keys]);
  if (error !== '') throw new Error(`key script: ${error}`);
  show._web_video_set_scale(request.scale);
  show._web_video_set_fps(fps);
  show.callMain([]);
  const end = await showEnded;
  if (end.failed) throw new Error(end.failed);
  await soundUpTo(end.due, true);
  if (last) last.close();
  await lanes.finish(frames);
  pictures.close();
  sound.close();
  await output.finalize();
  return { buffer: output.target.buffer, frames, seconds: frames / fps, status: end.status };
}

onmessage = async (event) => {
  try {
    const made = await makeVideo(event.data);
    postMessage({ type: 'done', ...made }, [made.buffer]);
  } catch (e) {
    postMessage({ type: 'failed', reason: String(e && e.message ? e.message : e) });
  }
};
