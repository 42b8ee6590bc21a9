// When the page cannot start: no WebAssembly, a damaged page, a script that
// never ran, no JavaScript at all, and the policy that refuses what the page
// did not bring.
import assert from 'node:assert/strict';
import { serve } from './browsers.mjs';
import { prompts, says, screen, shows } from './page.mjs';
import { errors, host, opened, page, site, tab, test, undo } from './setup.mjs';
import { builtPage, programBlock } from './sites.mjs';

// The page's policy runs nothing the page did not bring: a script or
// a style put into it is refused, and the refusal reported.
test('its policy refuses inline script and style', async () => {
    await shows(page, prompts[0]);
    const got = await page.evaluate(async () => {
        const refused = [];
        document.addEventListener('securitypolicyviolation', (e) =>
            refused.push(e.violatedDirective.replace(/-.*/, '')),
        );
        const script = document.createElement('script');
        script.textContent = 'window.ran = true';
        const style = document.createElement('style');
        style.textContent = 'body { --injected: 1; }';
        document.head.append(script, style);
        await new Promise((resolve) => setTimeout(resolve, 200));
        return {
            ran: window.ran === true,
            styled: getComputedStyle(document.body)
                .getPropertyValue('--injected')
                .trim(),
            refused: refused.sort(),
        };
    });
    assert.deepEqual(got, {
        ran: false,
        styled: '',
        refused: ['script', 'style'],
    });
    errors.length = 0; // those refusals, as the page's listener logs them
});

test('a browser without WebAssembly is told so', async () => {
    const t = await opened(() => {
        delete globalThis.WebAssembly;
    });
    await says(t, 'This browser cannot run rowsums: it has no WebAssembly.');
    assert.equal(await screen(t), '');
    await t.close();
});

// Each row: how the page comes damaged, and the start of what it
// then says.
const damaged =
    'rowsums could not be loaded: the program in this page is not one this browser can run';
const noScript =
    'rowsums could not start: this browser did not run its script.';
// Each row also says whether the page's policy refuses something,
// which the browser reports.
const unstartable = [
    [
        'the program is not base64',
        builtPage().replace(programBlock, '$1not base64!\n'),
        damaged,
    ],
    [
        'the program is cut short',
        builtPage().replace(programBlock, (all) =>
            all.slice(0, all.length / 2),
        ),
        damaged,
    ],
    [
        'a browser without module scripts',
        builtPage().replace(
            '<script type="module">',
            '<script type="module-unknown">',
        ),
        noScript,
    ],
    [
        'its script refused',
        builtPage().replace('rowsums is loading.', 'rowsums is loading!'),
        noScript,
        'refused',
    ],
    [
        'no script of its own runs',
        builtPage().replace(
            /script-src [^;]*;/,
            "script-src 'none' 'wasm-unsafe-eval';",
        ),
        'rowsums runs here with JavaScript and WebAssembly, in a current Chrome, Edge, Firefox or Safari.',
        'refused',
    ],
    [
        'a policy that forbids WebAssembly',
        builtPage().replace(" 'wasm-unsafe-eval'", ''),
        'rowsums could not start: this browser does not let the page run its program',
        'refused',
    ],
];
for (const [what, body, sentence, refused] of unstartable)
    test(`it says so in plain words: ${what}`, async () => {
        const broken = await serve(site, { 'index.html': { body } });
        undo.push(() => broken.server.close());
        const t = await opened(undefined, broken.origin);
        await says(t, sentence);
        assert.equal(await t.$eval('#again', (e) => e.disabled), true);
        await t.close();
        if (refused) errors.length = 0; // the policy's own report
    });

test('without JavaScript, only the page says so', async () => {
    const t = await tab();
    try {
        await t.setJavaScriptEnabled(false);
    } catch {
        await t.close();
        return; // this engine's driver cannot turn it off
    }
    await t.goto(host.origin, { waitUntil: 'load' });
    const text = await t.evaluate(() => document.body.innerText);
    assert.match(text, /JavaScript turned off/);
    assert.doesNotMatch(text, /loading/);
    await t.close();
});
