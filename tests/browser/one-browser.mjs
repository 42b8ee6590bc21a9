// Runs several browser test files in one process, and so in one browser of
// the set-up (ROWSUMS_ENGINE), or one context of the shared Chromium,
// rather than one each: a process, a context and its tab are much of what
// a Chromium file costs, and a Firefox, which lets one client drive it at
// a time, costs as much to start as a file's tests take.
// Each test's name starts with its file's.
//
//   node tests/browser/one-browser.mjs typing codes ...   (typing.test.mjs, ...)
import { nextFile } from './setup.mjs';

for (const scenario of process.argv.slice(2)) {
    nextFile(scenario);
    await import(`./${scenario}.test.mjs`);
}
