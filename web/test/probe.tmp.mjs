import { launchBrowser, openPage, serveSite } from './harness.mjs';
const { server, base } = await serveSite();
const browser = await launchBrowser();
const { page } = await openPage(browser, base);
await page.waitForTimeout(1000);
console.log(await page.evaluate(async () => {
  const r = {};
  for (const c of ['avc1.4d401f', 'avc1.42e01f', 'vp8', 'vp09.00.31.08', 'av01.0.05M.08']) r[c] = (await VideoEncoder.isConfigSupported({codec: c, width: 960, height: 720, bitrate: 4e6, framerate: 60})).supported;
  for (const c of ['mp4a.40.2', 'opus']) r[c] = (await AudioEncoder.isConfigSupported({codec: c, sampleRate: 48000, numberOfChannels: 2, bitrate: 128000})).supported;
  return JSON.stringify(r) + ' options: ' + [...document.querySelectorAll('#video-format option')].map(o => o.textContent).join('|') + ' hidden ' + document.getElementById('video-format').hidden;
}));
await browser.close(); server.close();
