// When the page cannot start: no WebAssembly, a damaged page, a script that
// never ran, no JavaScript at all, and the policy that refuses what the page
// did not bring.
import assert from 'node:assert/strict';
import { serve } from './host.mjs';
import { prompts, says, screen, shows } from './page.mjs';
import { chrome, refusal, site, test, viewport, webkit } from './setup.mjs';
import { builtPage, programBlock } from './sites.mjs';
import { words } from '../../web/words.js';

// The page's policy runs nothing the page did not bring: a script or
// a style put into it is refused, and the refusal reported.
test('its policy refuses inline script and style', async ({
    page,
    allowErrors,
}) => {
    allowErrors(refusal);
    await shows(page, prompts[0]);
    const got = await page.evaluate(async () => {
        const refused = [];
        const both = new Promise((resolve) =>
            document.addEventListener('securitypolicyviolation', (e) => {
                refused.push(e.violatedDirective.replace(/-.*/, ''));
                if (refused.length === 2) resolve();
            }),
        );
        const script = document.createElement('script');
        script.textContent = 'window.ran = true';
        const style = document.createElement('style');
        style.textContent = 'body { --injected: 1; }';
        document.head.append(script, style);
        await both;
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
});

// Nor does it let the page connect anywhere, its own host included: each
// way a script could send what was typed is refused and reported, but for
// WebKit's WebSocket, refused at once with no report.
test('its policy lets the page connect nowhere', async ({
    page,
    allowErrors,
}) => {
    allowErrors(refusal);
    allowErrors(
        /^Failed to load resource|WebSocket connection|establish a connection/,
    );
    await shows(page, prompts[0]);
    const reported = webkit ? 3 : 4;
    const got = await page.evaluate(
        async (elsewhere, count) => {
            const refused = [];
            const all = new Promise((resolve) =>
                document.addEventListener('securitypolicyviolation', (e) => {
                    refused.push(e.effectiveDirective);
                    if (refused.length === count) resolve();
                }),
            );
            const failed = [];
            for (const url of [location.href, elsewhere])
                await fetch(url).then(
                    () => {},
                    () => failed.push(url),
                );
            // Firefox may throw where Chromium fails later.
            let threw = 0;
            for (const open of [
                () => new WebSocket(elsewhere.replace('http', 'ws')),
                () => new EventSource(location.href),
            ])
                try {
                    open();
                } catch (e) {
                    if (e.name === 'SecurityError') threw++;
                }
            await all;
            return { failed: failed.length, refused, threw: threw > 0 };
        },
        'http://127.0.0.1:9/',
        reported,
    );
    assert.deepEqual(got, {
        failed: 2,
        refused: Array(reported).fill('connect-src'),
        threw: webkit,
    });
});

test(
    'a browser without WebAssembly is told so',
    { page: false },
    async ({ opened }) => {
        const t = await opened(() => {
            delete globalThis.WebAssembly;
        });
        await says(t, words.en.noWebAssembly);
        assert.equal(await screen(t), '');
        // In the first screen, on the smallest phone too: not under the empty
        // terminal.
        await t.setViewport({ ...viewport, width: 320, height: 568 });
        const box = await t.$eval('#status', (e) =>
            e.getBoundingClientRect().toJSON(),
        );
        assert.ok(
            box.top >= 0 && box.bottom <= 568,
            `the sentence is at ${box.top}..${box.bottom}`,
        );
        await t.close();
    },
);

// Each row: how the page comes damaged, and the start of what it
// then says.
const damaged = words.en.damaged;
const noScript =
    "rowsums could not start: this browser did not run the page's script.";
const blocked = "rowsums could not start: this site's security policy blocked";
const unrun =
    'rowsums runs here with JavaScript and WebAssembly, in a current ' +
    "Chrome, Edge, Firefox or Safari. If it does not start in one of them, the site's " +
    'security policy may be blocking its script.';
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
        'its module refused by the policy',
        builtPage().replace(words.en.loading, 'rowsums is loading!'),
        blocked,
        'refused',
    ],
    [
        'no script of its own runs',
        builtPage().replace(
            /script-src [^;]*;/,
            "script-src 'none' 'wasm-unsafe-eval';",
        ),
        unrun,
        'refused',
    ],
    [
        'a policy that forbids WebAssembly',
        builtPage().replace(" 'wasm-unsafe-eval'", ''),
        words.en.forbidden,
        'refused',
    ],
];
// A module the browser compiles but will not instantiate (one engine's
// way of applying a policy without 'wasm-unsafe-eval') is forbidden, told
// before any run starts.
test(
    'a module refused at instantiation is forbidden',
    { page: false },
    async ({ opened }) => {
        const t = await opened(() => {
            const refuse = () => {
                throw new WebAssembly.CompileError(
                    'Refused to create a WebAssembly object',
                );
            };
            WebAssembly.instantiate = async () => refuse();
            WebAssembly.Instance = refuse;
        });
        await says(t, words.en.forbidden);
        assert.equal(await t.$eval('#again', (e) => e.disabled), true);
        assert.equal(await screen(t), '');
        await t.close();
    },
);

for (const [what, body, sentence, refused] of unstartable)
    test(
        `it says so in plain words: ${what}`,
        { page: false },
        async ({ opened, undo, allowErrors }) => {
            if (refused) allowErrors(refusal); // the policy's own report
            const broken = await serve(site, { 'index.html': { body } });
            undo(() => broken.close());
            const t = await opened(undefined, broken.origin);
            await says(t, sentence);
            assert.equal(await t.$eval('#again', (e) => e.disabled), true);
            // No empty terminal, and the reason in the first screen of the
            // smallest phone: in the page's language, where the page's own line
            // says it in both.
            await t.setViewport({ ...viewport, width: 320, height: 568 });
            assert.deepEqual(
                await t.evaluate(() => {
                    const status = document.getElementById('status');
                    const box = (
                        status.querySelector(
                            `span[lang="${document.documentElement.lang}"]`,
                        ) ?? status
                    ).getBoundingClientRect();
                    return {
                        terminal: document
                            .getElementById('terminal')
                            .checkVisibility(),
                        inSight: box.top >= 0 && box.bottom <= innerHeight,
                    };
                }),
                { terminal: false, inSight: true },
            );
            await t.close();
        },
    );

// Chromium turns JavaScript off for a tab; the Firefox that puppeteer
// drives cannot, so it runs a browser of its own with the preference off.
test(
    'without JavaScript, only the page says so',
    {
        page: false,
        skip:
            webkit &&
            'a WebKit without JavaScript is a second session, and one driver takes one',
    },
    async ({ host, tab, undo, launched }) => {
        let t, own;
        if (chrome) {
            t = await tab();
            await t.setJavaScriptEnabled(false);
        } else {
            own = await launched({ 'javascript.enabled': false });
            undo(own.close);
            t = await own.browser.newPage();
        }
        await t.goto(host.origin, { waitUntil: 'load' });
        const text = await t.evaluate(() => document.body.innerText);
        assert.match(text, /JavaScript turned off/);
        assert.doesNotMatch(text, /loading/);
        // Said above the page's own line, with no empty terminal; each
        // language's sentence a block of its own.
        assert.ok(
            await t.evaluate(() => {
                const top = (e) => e.getBoundingClientRect().top;
                const said = [...document.querySelectorAll('p')].find((p) =>
                    p.textContent.includes('JavaScript turned off'),
                );
                const [en, fa] = document.querySelectorAll('#status > span');
                return (
                    !document.getElementById('terminal').checkVisibility() &&
                    top(said) < top(en) &&
                    top(fa) >= en.getBoundingClientRect().bottom - 0.5
                );
            }),
            'the sentences are not where a reader finds them',
        );
        await t.close();
    },
);
