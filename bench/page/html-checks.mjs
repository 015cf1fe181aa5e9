// Check figures: the time to check a 200 KB page (base/html-checks.js) against the
// tokenizer's own share of it, on a correct page and on one with a mistake every few lines,
// and a 100 KB style sheet (base/css-checks.js).
// Prints figures; asserts nothing.
//   bench/page/html-checks.sh   (or: node bench/page/html-checks.mjs)
//
// Times are this process's CPU time (process.cpuUsage), which a busy machine disturbs far
// less than the clock on the wall; the wall time is printed beside it.
import { checkHtml } from '../../web/src/base/html-checks.js';
import { tokenizeHtml } from '../../web/src/base/html-scanner.js';
import { checkCss } from '../../web/src/base/css-checks.js';

// A page of ordinary pupil-sized sections, about 200 KB: headings, lists, a table, pictures,
// links, a form, inline SVG, comments and a script, Korean text and entities. With
// `mistakes`, every section has some of the mistakes the checks find.
function samplePage(targetBytes, mistakes) {
  const parts = ['<!DOCTYPE html>\n<html lang="ko">\n<head>\n<meta charset="utf-8">\n<title>쿠키 게임</title>\n<link rel="stylesheet" href="style.css">\n</head>\n<body>\n'];
  let size = Buffer.byteLength(parts[0]);
  for (let index = 0; size < targetBytes; index += 1) {
    const part = `<!-- 구역 ${index} -->
<section id="part-${index}" class="card">
  <h2>${index}번째 단계 &amp; 점수</h2${mistakes ? '3' : ''}>
  <p>쿠키를 <b>${index}</b>개 모았어요 &lt;3
  <ul><li><a href="pages/step${index % 5}.html">다음</a><li><a href="#part-${index}">여기</a></ul>
  <img src="img/cookie${mistakes ? index : ''}.png" alt="쿠키"${mistakes ? ' alt="과자"' : ''}>${mistakes ? '</img>' : ''}
  <table><tr><th>이름<th>점수<tr><td>민지<td>${index}</table>
  <form><input type="text" name="n${index}" required><button type="button" onclick="add(${index})">더하기</button></form>
  <svg viewBox="0 0 10 10"><circle cx="5" cy="5" r="4"/><path d="M0 0L10 10"/></svg>
  <div class="box"><span>상자</span>${mistakes ? '' : '</div>'}
  <script>if (score < ${index}) document.title = "</b>";</script>
</section>
`;
    parts.push(part);
    size += Buffer.byteLength(part);
  }
  parts.push('</body>\n</html>\n');
  return parts.join('');
}

const projectPaths = new Set(['index.html', 'style.css', 'img/cookie.png', ...[0, 1, 2, 3, 4].map((n) => `pages/step${n}.html`)]);

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

// -> { cpu, wall } medians in milliseconds, the first run's CPU time and the quickest run's
// (on a machine that other work keeps busy, the quickest is what the code itself costs).
function timeIt(fn, rounds = 21) {
  const cpu = [];
  const wall = [];
  for (let round = 0; round < rounds; round += 1) {
    const started = performance.now();
    const usage = process.cpuUsage();
    fn();
    const used = process.cpuUsage(usage);
    wall.push(performance.now() - started);
    cpu.push((used.user + used.system) / 1000);
  }
  return { cpu: median(cpu), wall: median(wall), first: cpu[0], least: Math.min(...cpu) };
}

for (const mistakes of [false, true]) {
  const page = samplePage(200 * 1024, mistakes);
  const findings = checkHtml(page, { path: 'index.html', projectPaths }).length;
  const checking = timeIt(() => checkHtml(page, { path: 'index.html', projectPaths }));
  const tokenizing = timeIt(() => tokenizeHtml(page));
  console.log(
    `checking a ${(Buffer.byteLength(page) / 1024).toFixed(0)} KB page ${mistakes ? 'full of mistakes' : 'without mistakes'} ` +
      `(${findings} findings): median ${checking.cpu.toFixed(1)} ms CPU (${checking.wall.toFixed(1)} ms wall), ` +
      `quickest ${checking.least.toFixed(1)} ms, first run ${checking.first.toFixed(1)} ms CPU (target: median ≤ 30 ms); ` +
      `the tokenizer alone: median ${tokenizing.cpu.toFixed(1)} ms, quickest ${tokenizing.least.toFixed(1)} ms CPU`,
  );
}

// A pupil's style sheet of about 100 KB: rules with colours, lengths and a few mistakes.
function sampleStyleSheet(targetBytes) {
  const parts = [];
  let size = 0;
  for (let index = 0; size < targetBytes; index += 1) {
    const part = index % 50 === 49
      ? `.card-${index} {\n  colr: tomato;\n  width: 100\n  background: reed;\n}\n`
      : `/* 카드 ${index} */\n.card-${index} > h2:hover {\n  color: #333;\n  background-color: lightyellow;\n  margin: 0 auto;\n  padding: 8px 12px;\n  font-size: 1.2rem;\n  border-radius: 6px;\n}\n`;
    parts.push(part);
    size += Buffer.byteLength(part);
  }
  return parts.join('');
}

const sheet = sampleStyleSheet(100 * 1024);
const sheetFindings = checkCss(sheet).length;
const checkingSheet = timeIt(() => checkCss(sheet));
console.log(
  `checking a ${(Buffer.byteLength(sheet) / 1024).toFixed(0)} KB style sheet (${sheetFindings} findings): ` +
    `median ${checkingSheet.cpu.toFixed(1)} ms CPU (${checkingSheet.wall.toFixed(1)} ms wall), quickest ${checkingSheet.least.toFixed(1)} ms, ` +
    `first run ${checkingSheet.first.toFixed(1)} ms CPU (target: median ≤ 30 ms)`,
);
