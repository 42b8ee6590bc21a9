// The page as a blind user hears it: Orca, a real screen reader, on a
// private X display (Xvfb), session bus and accessibility bus, its speech
// written to a file by speech-dispatcher's generic module, and the browser
// (ROWSUMS_ENGINE: chromium or firefox) showing ROWSUMS_SITE.  One README
// session and one bad entry; the test reads what was said.  Utterances come
// in the order speech-dispatcher writes them, which is not always the order
// they were spoken, so every check counts rather than follows an order.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { launch } from './browsers.mjs';
import { desktop } from './desktop.mjs';
import { serve } from './host.mjs';
import { prompts, until } from './page.mjs';
import { words } from '../../web/words.js';

const site = process.env.ROWSUMS_SITE;
const engine = process.env.ROWSUMS_ENGINE;
const patience = 30000;
const needs = ['Xvfb', 'dbus-daemon', 'orca', 'speech-dispatcher'];
const missing = needs.filter(
    (c) => spawnSync('sh', ['-c', `command -v ${c}`]).status !== 0,
);

// The test's desktop, and the file its speech goes to.
let desk, spoken;
let host, browser, page, reader; // reader: Orca's process

// Each utterance ends in a record separator of its own, and starts with
// the language it was asked to be spoken in and a tab.  Its text comes as
// it was handed to the speech engine, line ends and all (raw), and with
// its whitespace as single spaces.
const speech = () =>
    readFileSync(spoken, 'utf8')
        .split('\x1e\n')
        .map((u) => {
            const [language, ...text] = u.split('\t');
            const raw = text.join('\t').trim();
            return [language.trim(), raw.replace(/\s+/g, ' '), raw];
        })
        .filter(([, text]) => text);
const utterances = () => speech().map(([, text]) => text);
// Speech engines read an utterance of several lines line by line, and
// speech-dispatcher's modules may read such a one again from its second
// line: the page hands Orca none.
function noLineEnds() {
    const broken = speech()
        .map(([, , raw]) => raw)
        .filter((raw) => raw.includes('\n'));
    assert.deepEqual(broken, [], 'utterances with a line end in them');
}
// What a failed check tells of them.
const told = (list) => `Orca said: ${list.join(' | ')}`;

// Waits until Orca has said text, within an utterance, or else one of
// alone, as an utterance of its own; counting from utterance since.
async function heard(text, { alone = [], since = 0 } = {}) {
    const said = (u) => u.includes(text) || alone.includes(u);
    try {
        // Orca's file tells of nothing as it grows.
        await until(() => utterances().slice(since).some(said), text, {
            every: 100,
            within: patience,
        });
    } catch {
        assert.fail(
            `Orca did not say "${text}". ${told(utterances())}` + (await why()),
        );
    }
}

// What a check that Orca did not say something tells besides: whether
// Orca is still there, and what the page shows.
async function why() {
    let more = '';
    if (reader && (reader.exitCode !== null || reader.signalCode !== null))
        more +=
            `\nOrca ended (${reader.signalCode ?? reader.exitCode}): an Orca ` +
            'starting kills every other Orca of its user.';
    const shows = await page
        ?.evaluate(() => document.getElementById('terminal').textContent)
        .catch((e) => `(${e.message})`);
    if (shows !== undefined)
        more += `\nThe page shows: ${JSON.stringify(shows)}`;
    return more;
}

before(async () => {
    if (missing.length) return;
    desk = await desktop();
    const { env, home } = desk;
    env.GNOME_ACCESSIBILITY = '1';
    env.ACCESSIBILITY_ENABLED = '1';
    spoken = join(desk.work, 'speech');
    mkdirSync(join(env.XDG_CONFIG_HOME, 'speech-dispatcher', 'modules'), {
        recursive: true,
    });
    writeFileSync(spoken, '');
    // Speech to a file, and sound to nowhere.
    const config = join(env.XDG_CONFIG_HOME, 'speech-dispatcher');
    writeFileSync(
        join(config, 'speechd.conf'),
        'AddModule "file" "sd_generic" "file.conf"\nDefaultModule file\n' +
            'LanguageDefaultModule "en" "file"\nLanguageDefaultModule "fa" "file"\n' +
            'AudioOutputMethod "libao"\n',
    );
    writeFileSync(
        join(config, 'modules', 'file.conf'),
        `GenericExecuteSynth "printf '%s\\\\t%s\\\\036\\\\n' $LANGUAGE \\'$DATA\\' >> ${spoken}"\n` +
            'GenericMaxChunkLength 100000\nGenericDelimiters "\\036"\n' +
            'AddVoice "en" "MALE1" "file"\nGenericLanguage "en" "en" "utf-8"\n' +
            'AddVoice "fa" "MALE1" "file"\nGenericLanguage "fa" "fa" "utf-8"\n',
    );
    writeFileSync(join(home, '.libao'), 'default_driver=null\n');
    // Orca reads a page from the top as it loads, until the user presses a
    // key; the test's keys reach the browser without passing Orca, so that
    // reading would run on over the whole dialogue.
    const orca = join(home, '.local', 'share', 'orca');
    mkdirSync(orca, { recursive: true });
    writeFileSync(
        join(orca, 'user-settings.conf'),
        JSON.stringify({
            general: { sayAllOnLoad: false },
            pronunciations: {},
            keybindings: {},
            profiles: { default: { profile: ['Default', 'default'] } },
        }),
    );

    reader = desk.start('orca', ['--replace']);
    await heard('Screen reader on');

    host = await serve(site);
    // Opened with the page, as from a link: a browser started on a blank
    // page and sent to the page later may leave the keyboard's focus in its
    // address bar, and then the page's own focus never reaches Orca.
    browser = await launch(engine, {
        headless: false,
        timeout: patience,
        env,
        args: [
            ...(engine === 'firefox' ? [] : ['--force-renderer-accessibility']),
            host.origin,
        ],
    });
    [page] = await browser.pages();
    page.setDefaultTimeout(patience);
});

after(async () => {
    await browser?.close();
    host?.close();
    // speech-dispatcher, which Orca started, goes by its pid file; Orca, the
    // bus and the display with the desktop.
    try {
        const pid = readFileSync(
            join(
                desk.env.XDG_RUNTIME_DIR,
                'speech-dispatcher/pid/speech-dispatcher.pid',
            ),
            'utf8',
        );
        process.kill(Number(pid), 'SIGTERM');
    } catch {
        // it never started
    }
    await desk?.close();
});

// The prompts as speech has them, without the space at their end.
const asked = prompts.map((s) => s.trim());
const count = (list, text) => list.filter((u) => u.includes(text)).length;
const entries = ['12', '-5', '7', '30'];

// What is typed is heard with the prompt it answers, if with one: the line
// being typed is no news of the log's, told with whatever prompt the line
// is labelled with by the time Orca gets to it.  typed are the entries of
// the run that list heard, from the first.
function typedWithItsPrompt(list, typed) {
    const wrong = list.filter((u) => {
        const m = /^(satr \d sotoon \d ra vared konid :) (\S+)$/.exec(u);
        const k = m && asked.indexOf(m[1]);
        // "entry." is the field's name and role, as it gets the focus.
        if (!m || m[2] === 'entry.') return false;
        return k < 0 || !typed[k]?.startsWith(m[2]);
    });
    assert.deepEqual(wrong, [], 'heard with another prompt');
}

test(
    `${engine}: each piece once, in words, and errors as errors`,
    { skip: missing.length ? `needs ${missing.join(', ')}` : false },
    async (t) => {
        await heard(asked[0]);
        for (const [k, entry] of entries.entries()) {
            await page.keyboard.type(entry);
            await page.keyboard.press('Enter');
            await heard(k < 3 ? asked[k + 1] : 'majmooe satr dovom: 37');
        }
        // Each prompt, each entry with it, the matrix, the sums, the status.
        // (Chromium reads an entry back with its line, Firefox on its own.)
        for (const [k, entry] of entries.entries())
            await heard(`${asked[k]} ${entry}`, { alone: [entry] });
        for (const line of ['matris morede nazar :', '12 -5', '7 30'])
            await heard(line);
        await heard(words.en.ended(0));
        // What else Orca says of it comes in no order and with no signal
        // that it is done: a second is the time given to say it twice.
        await new Promise((resolve) => setTimeout(resolve, 1000));
        const session = utterances();
        assert.equal(count(session, 'majmooe satr aval : 7'), 1, told(session));
        assert.equal(
            count(session, 'majmooe satr dovom: 37'),
            1,
            told(session),
        );
        // Heard piece by piece: no utterance re-reads what came before it.
        for (const u of session)
            assert.ok(
                asked.filter((q) => u.includes(q)).length <= 1,
                `re-read: "${u}"`,
            );
        // The first prompt as the line's label and from the log, no more.
        assert.ok(session.filter((u) => u === asked[0]).length <= 2);
        noLineEnds();
        typedWithItsPrompt(session, entries);

        await page.click('#again');
        await heard(asked[0], { since: session.length });
        await page.keyboard.type('x');
        await page.keyboard.press('Enter');
        const since = { since: session.length };
        await heard(words.en.ended(1), since);
        const error = 'rowsums: satr 1 sotoon 1: adad-e sahih nist';
        await heard(error, since);
        // Again a second, for Orca to say anything of it twice.
        await new Promise((resolve) => setTimeout(resolve, 1000));
        const bad = utterances().slice(session.length);
        assert.equal(count(bad, error), 1, told(bad));
        // The hint of what is no number, as the x was typed: once.
        assert.equal(count(bad, words.en.notNumber), 1, told(bad));
        noLineEnds();
        typedWithItsPrompt(bad, ['x']);
        // Firefox speaks the mark beside the line as its word; Chromium
        // gives Orca the line without it, though its tree has the word.
        if (engine === 'firefox')
            assert.ok(
                count(bad, `error:${error}`) + count(bad, `error: ${error}`) ===
                    1,
            );

        // In Persian: the status is asked in Persian.
        const inPersian = utterances().length;
        await page.click('#language');
        await page.click('#again');
        await heard(asked[0], { since: inPersian });
        await page.keyboard.type('x');
        await page.keyboard.press('Enter');
        const persian = words.fa.ended(1);
        await heard(persian, { since: inPersian });
        // The language each was asked in, for the log: Orca 43 asks for its
        // default voice's, whatever the text's.
        for (const [language, text] of speech().slice(inPersian))
            if (text.includes(persian)) t.diagnostic(`${language}: ${text}`);
    },
);
