// A run of rowsums.wasm through web/run.js, as the page makes one but with
// no page: what it is handed, what it writes to each stream, and how it
// ends.  ROWSUMS_PROGRAM names the program.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { test } from 'node:test';
import { give, interrupt, run } from '../../web/run.js';
import { ended, failed, prompts, shown } from '../browser/page.mjs';

const program = new WebAssembly.Module(
    readFileSync(process.env.ROWSUMS_PROGRAM),
);

// A run started, what it wrote so far, by stream, and a wait until its
// standard output ends in a text.
function started() {
    const wrote = { 1: '', 2: '' };
    const decoders = { 1: new TextDecoder(), 2: new TextDecoder() };
    const waits = [];
    const done = run(program, (fd, bytes) => {
        wrote[fd] += decoders[fd].decode(bytes, { stream: true });
        for (const w of waits) if (wrote[1].endsWith(w.text)) w.resolve();
    });
    const until = (text) =>
        new Promise((resolve) => {
            if (wrote[1].endsWith(text)) resolve();
            else waits.push({ text, resolve });
        });
    return { wrote, done, until };
}

test('the README session: its lines in, the matrix and sums out', async () => {
    const { wrote, done } = started();
    for (const line of ['12', '-5', '7', '30']) give(`${line}\n`);
    assert.equal(await done, 0);
    assert.equal(wrote[1], prompts.join('') + shown([12, -5, 7, 30], 7, 37));
    assert.equal(wrote[2], '');
});

test('the end of the input after two entries', async () => {
    const { wrote, done } = started();
    give('1 2');
    give();
    assert.equal(await done, 1);
    assert.equal(wrote[1], prompts.join('') + shown([1, 2, 0, 0], 3, 0));
    assert.equal(wrote[2], failed(2, 1, ended));
});

test('an interrupt while it waits: 130, and nothing more written', async () => {
    const { wrote, done, until } = started();
    give('4\n');
    await until(prompts[1]);
    interrupt();
    assert.equal(await done, 130);
    assert.equal(wrote[1], prompts[0] + prompts[1]);
});

test('a run started again: the one before writes nothing more', async () => {
    const first = started();
    const second = started();
    give('5 6 7 8\n');
    assert.equal(await first.done, undefined);
    assert.equal(await second.done, 0);
    assert.equal(first.wrote[1], '');
    assert.equal(
        second.wrote[1],
        prompts.join('') + shown([5, 6, 7, 8], 11, 15),
    );
});
