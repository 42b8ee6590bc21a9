// How the page's time over a paste grows with its lines: node
// bench/page-paste.mjs SITE pastes 1,000 and then 10,000 numbered lines
// into the page, three times each, in Chromium and Firefox, and takes the
// fastest of each.  Linear is ten times; a paste that is quadratic in its
// lines takes a hundred.  It prints the ratio against a goal of thirty,
// and fails only when a paste does not run to the sums: a time is no
// verdict on a machine that others share.
import { launch } from '../tests/browser/browsers.mjs';
import { serve } from '../tests/browser/host.mjs';
import {
    exited,
    paste,
    prompts,
    shown,
    shows,
    newTab,
} from '../tests/browser/page.mjs';

const host = await serve(process.argv[2]);
const numbered = (n) =>
    Array.from({ length: n }, (_, k) => `${k + 1}\n`).join('');
const goal = 30;

// Milliseconds the page takes over a paste of n numbered lines: from the
// paste event's start, before the line's handler, to its end.
async function pasted(page, n) {
    await shows(page, prompts[0]);
    await page.evaluate(() => {
        window.pasted = {};
        const at = (k) => () => (window.pasted[k] = performance.now());
        window.addEventListener('paste', at('from'), {
            capture: true,
            once: true,
        });
        window.addEventListener('paste', at('to'), { once: true });
    });
    await paste(page, numbered(n));
    const ms = await page.evaluate(() => window.pasted.to - window.pasted.from);
    await shows(
        page,
        prompts[0] +
            numbered(n) +
            prompts.slice(1).join('') +
            shown([1, 2, 3, 4], 3, 7),
    );
    await exited(page, 0);
    await page.click('#again');
    return ms;
}

for (const name of ['chromium', 'firefox']) {
    const browser = await launch(name);
    const page = await newTab(browser, {
        viewport: { width: 1000, height: 800 },
    });
    await page.goto(host.origin, { waitUntil: 'load' });
    const best = { 1000: Infinity, 10000: Infinity };
    for (let round = 0; round < 3; round++)
        for (const n of [1000, 10000])
            best[n] = Math.min(best[n], await pasted(page, n));
    await browser.close();
    const ratio = best[10000] / Math.max(best[1000], 1);
    const within = ratio <= goal;
    console.log(
        `${name.padEnd(9)} 1,000 lines ${best[1000].toFixed(0).padStart(5)} ms, ` +
            `10,000 lines ${best[10000].toFixed(0).padStart(6)} ms: ` +
            `${ratio.toFixed(1)}x (goal ${goal}x: ${within ? 'within' : 'over'})`,
    );
}
host.close();
