// Typing and editing the line: what each key does, input methods, and
// what the program then reads.
import {
    ctrl,
    exited,
    firstThenEnd,
    keys,
    prompts,
    shown,
    shows,
    typeText,
} from './page.mjs';
import { chrome, desktop, page, test } from './setup.mjs';

// Each row: keys for the first entry, then what the screen and the
// program both have as that entry.
const edits = [
    ['Backspace', ['193', 'Backspace', 'Backspace', '2'], '12'],
    ['Left', ['13', 'ArrowLeft', '2'], '123'],
    ['Home', ['12', 'Home', '-'], '-12'],
    ['Delete', ['912', 'Home', 'Delete'], '12'],
    ['End', ['2', 'Home', '1', 'End', '3'], '123'],
    [
        'keys that do not edit',
        [
            '4',
            'ArrowUp',
            'PageUp',
            'F1',
            'Escape',
            'Insert',
            'PageDown',
            'ArrowDown',
            'End',
            '5',
        ],
        '45',
    ],
    ['Backspace over an emoji', ['7', '😀', 'Backspace'], '7'],
    ['Backspace over a wide character', ['6', '中', 'Backspace', '9'], '69'],
];
for (const [what, list, entry] of edits)
    test(`editing the line: ${what}`, desktop, async () => {
        await shows(page, prompts[0]);
        await keys(page, ...list);
        await shows(page, prompts[0] + entry);
        await keys(page, 'Enter');
        await shows(page, `${prompts[0]}${entry}\n${prompts[1]}`);
        await ctrl(page, 'KeyD');
        await shows(page, firstThenEnd(entry, Number(entry)));
        await exited(page, 1);
    });

// Text with line ends from an input method, dictation or a phone's
// keyboard hands over the lines it ends, each once.
test('line ends typed hand over their lines', async () => {
    await shows(page, prompts[0]);
    await typeText(page, '3\n4\n');
    await shows(page, `${prompts[0]}3\n4\n${prompts[1]}${prompts[2]}`);
    await typeText(page, '5\n6');
    await keys(page, 'Enter');
    await shows(
        page,
        `${prompts[0]}3\n4\n${prompts[1]}${prompts[2]}5\n${prompts[3]}6\n` +
            shown([3, 4, 5, 6], 7, 11),
    );
    await exited(page, 0);
});

// Enter in the middle of a composition hands over nothing until the
// input method has committed its text.
test('Enter during a composition waits for it', async () => {
    await shows(page, prompts[0]);
    if (chrome) {
        const client = await page.createCDPSession();
        await client.send('Input.imeSetComposition', {
            text: '12',
            selectionStart: 2,
            selectionEnd: 2,
        });
        await keys(page, 'Enter');
        await shows(page, `${prompts[0]}12`);
        await client.send('Input.insertText', { text: '12' });
    } else {
        await page.$eval('#entry', (e) => {
            e.dispatchEvent(new CompositionEvent('compositionstart'));
            document.execCommand('insertText', false, '12');
            e.dispatchEvent(
                new InputEvent('beforeinput', {
                    inputType: 'insertParagraph',
                    isComposing: true,
                    cancelable: true,
                    bubbles: true,
                }),
            );
        });
        await shows(page, `${prompts[0]}12`);
        await page.$eval('#entry', (e) =>
            e.dispatchEvent(new CompositionEvent('compositionend')),
        );
    }
    await shows(page, `${prompts[0]}12\n${prompts[1]}`);
});

test('a line longer than a read keeps its end', async () => {
    await shows(page, prompts[0]);
    const long = `${'0'.repeat(3000)}42`;
    await typeText(page, long);
    await keys(page, 'Enter');
    await ctrl(page, 'KeyD');
    await shows(page, firstThenEnd(long, 42));
});
