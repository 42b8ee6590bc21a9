import puppeteer from 'puppeteer-core';
import { chromium, firefox } from './browsers.mjs';
const [which, dir] = process.argv.slice(2);
const t0 = performance.now();
const b = await puppeteer.launch({
    headless: true,
    ...{ chromium, firefox }[which](),
    ...(dir ? { userDataDir: dir } : {}),
});
const p = await b.newPage();
await p.goto('about:blank');
const t1 = performance.now();
await b.close();
console.log(
    which,
    'launch+page',
    Math.round(t1 - t0),
    'ms; close',
    Math.round(performance.now() - t1),
    'ms',
);
