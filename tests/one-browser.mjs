// Runs several browser test files in one process, and so in one browser of
// the set-up (ROWSUMS_ENGINE), rather than one each: for Firefox, which
// lets one client drive it at a time, and costs as much to start as a
// file's tests take.  Each test's name starts with its file's.
//
//   node tests/one-browser.mjs typing codes ...   (browser-typing.test.mjs, ...)
import { nextFile } from './setup.mjs';

for (const scenario of process.argv.slice(2)) {
    nextFile(scenario);
    await import(`./browser-${scenario}.test.mjs`);
}
