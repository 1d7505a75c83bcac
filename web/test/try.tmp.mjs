import { launchBrowser, openPage, serveSite } from '/work/wt-video/web/test/harness.mjs';
import fs from 'node:fs';
const { server, base } = await serveSite();
const browser = await launchBrowser();
try {
  const { page, record } = await openPage(browser, base, process.argv[2] || '');
  await page.click('#overlay');
  await page.waitForFunction(() => window.demo.frame >= 2, null, { timeout: 30000 });
  console.log(await page.evaluate(() => JSON.stringify(window.demo.video)), await page.locator('#download-video').textContent());
  const t0 = Date.now();
  const dl = page.waitForEvent('download', { timeout: 120000 });
  await page.click('#download-video');
  const d = await dl;
  console.log('ms', Date.now() - t0);
  await d.saveAs('/tmp/video-try.' + (await page.evaluate(() => window.demo.video.format)));
  console.log(await page.evaluate(() => JSON.stringify(window.demo.video)));
  console.log(record.errors.filter(e => !e.includes('AudioSample')));
} finally { await browser.close(); server.close(); }
