// How fast the page makes the video of the whole show without keys (640 x 480, the format the
// page picks: WebM with Opus and VP8, or VP9 on fewer than 6 cores), in headless Chromium: from
// the click on
// Download video to the file offered, and the processor time the browser spent meanwhile (the
// page's own show goes on playing beside it). After web/build.sh:
//   node web/test/video-bench.mjs [repeats]
// and as on a 4-core machine, the browser held to 4 processors:
//   taskset -c 0-3 node web/test/video-bench.mjs [repeats]
// Prints each run and then, last, the median against the video's own length.
import fs from 'node:fs';
import { launchBrowser, openPage, serveSite } from './harness.mjs';

const repeats = Number(process.argv[2] || 3);

// Processor seconds (user and system) of this process and all below it, from /proc.
function treeSeconds() {
  const parents = new Map();
  const ticks = new Map();
  for (const name of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${name}/stat`, 'utf8');
      // After the command's closing parenthesis: state, parent, ... utime (12th), stime (13th).
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      parents.set(Number(name), Number(fields[1]));
      ticks.set(Number(name), Number(fields[11]) + Number(fields[12]));
    } catch (e) {
      // A process that ended meanwhile.
    }
  }
  let total = 0;
  for (const [pid, count] of ticks) {
    let at = pid;
    while (at > 1 && at !== process.pid) at = parents.get(at) || 0;
    if (at === process.pid) total += count;
  }
  return total / 100;  // USER_HZ
}

const { server, base } = await serveSite();
const browser = await launchBrowser();
try {
  const { page } = await openPage(browser, base);
  await page.click('#overlay');
  await page.waitForFunction(() => window.demo.frame >= 2, null, { timeout: 30000 });
  const cores = await page.evaluate(() => navigator.hardwareConcurrency);
  console.log(`${cores} processors for the browser`);
  const runs = [];
  for (let i = 0; i < repeats; ++i) {
    const offered = page.waitForEvent('download', { timeout: 600000 });
    const before = treeSeconds();
    await page.click('#download-video');
    const download = await offered;
    const cpu = treeSeconds() - before;
    await download.delete();
    const video = await page.evaluate(() => window.demo.video);
    runs.push(video);
    if (i === 0) {
      const format = await page.evaluate(() =>
        document.querySelector('#video-format').selectedOptions[0].textContent);
      console.log(`format: ${format}`);
    }
    console.log(`run ${i + 1}: ${video.frames} frames (${video.seconds.toFixed(2)} s, ` +
                `${(video.bytes / 1e6).toFixed(1)} MB ${video.format}) in ` +
                `${(video.ms / 1000).toFixed(2)} s, ${cpu.toFixed(1)} processor-seconds`);
  }
  runs.sort((a, b) => a.ms - b.ms);
  const median = runs[runs.length >> 1];
  console.log(`median: ${(median.ms / 1000).toFixed(2)} s for ${median.seconds.toFixed(2)} s of ` +
              `video: ${(median.seconds * 1000 / median.ms).toFixed(1)} times faster than real time`);
} finally {
  await browser.close();
  server.close();
}
