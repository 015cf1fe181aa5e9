// The example projects a pupil can start from: small, offline (nothing is fetched from the
// internet), each with short comments that say what to change first. Each is
// { id, files: [[path, text]] } in the order the files are written; its title and card text
// are messages.examples[id]. The pictures of the album are drawn by the project's own SVG
// files.

const page = (title, body, { style = true, script = false } = {}) => `<!doctype html>
<html lang="ko">
  <head>
    <meta charset="UTF-8" />
    <meta name="viewport" content="width=device-width, initial-scale=1.0" />
    <title>${title}</title>
${style ? '    <link rel="stylesheet" href="style.css" />\n' : ''}  </head>
  <body>
${body}${script ? '    <script src="script.js"></script>\n' : ''}  </body>
</html>
`;

const blank = {
  id: 'blank',
  files: [
    [
      'index.html',
      page(
        '나의 첫 페이지',
        `    <!-- 먼저 바꿔 보세요: <h1>과 <p> 안의 글자를 내 글로 바꾸면 오른쪽 미리보기가 바뀌어요. -->
    <h1>안녕하세요!</h1>
    <p>여기에 하고 싶은 말을 써 보세요.</p>
`,
        { script: true },
      ),
    ],
    [
      'style.css',
      `/* 먼저 바꿔 보세요: 배경색(background-color)과 글자색(color)을 다른 색으로 바꿔 보세요. */
body {
  font-family: sans-serif;
  background-color: #f8fafc;
  color: #1e293b;
  margin: 40px;
}
`,
    ],
    [
      'script.js',
      `// 자바스크립트는 여기에 써요. 아래 줄의 글자를 바꾸면 콘솔에 나오는 말이 바뀌어요.
console.log('페이지가 열렸어요!');
`,
    ],
  ],
};

const aboutMe = {
  id: 'about-me',
  files: [
    [
      'index.html',
      page(
        '나를 소개합니다',
        `    <!-- 먼저 바꿔 보세요: '홍길동'을 내 이름으로, 아래 목록을 내가 좋아하는 것으로 바꿔 보세요. -->
    <header class="card">
      <h1>안녕, 나는 <span class="name">홍길동</span>이야!</h1>
      <p>초등학교 4학년이고, 그림 그리기를 좋아해.</p>
    </header>

    <section class="card">
      <h2>내가 좋아하는 것</h2>
      <ul>
        <li>떡볶이</li>
        <li>축구</li>
        <li>고양이</li>
      </ul>
    </section>

    <section class="card">
      <h2>나의 꿈</h2>
      <!-- 나의 꿈을 한 문장으로 써 보세요. -->
      <p>나는 커서 멋진 게임을 만드는 사람이 되고 싶어.</p>
    </section>
`,
      ),
    ],
    [
      'style.css',
      `/* 먼저 바꿔 보세요: --main-color의 색을 내가 좋아하는 색으로 바꾸면 페이지 전체 색이 바뀌어요. */
:root {
  --main-color: #0ea5e9;
}

body {
  font-family: sans-serif;
  background-color: #f0f9ff;
  margin: 0;
  padding: 24px;
}

.card {
  background-color: white;
  border-radius: 16px;
  padding: 16px 24px;
  margin-bottom: 16px;
  border-left: 8px solid var(--main-color);
}

.name {
  color: var(--main-color);
}

li {
  margin: 4px 0;
}
`,
    ],
  ],
};

// A picture of the album: a simple drawing in SVG, written by hand.
const picture = (sky, ground, shape) => `<svg xmlns="http://www.w3.org/2000/svg" width="400" height="300" viewBox="0 0 400 300">
  <rect width="400" height="300" fill="${sky}" />
  <rect y="210" width="400" height="90" fill="${ground}" />
  ${shape}
</svg>
`;

const album = {
  id: 'album',
  files: [
    [
      'index.html',
      page(
        '나의 사진 앨범',
        `    <!-- 먼저 바꿔 보세요: 앨범 제목과 각 그림 아래의 설명(alt와 figcaption)을 바꿔 보세요. -->
    <h1>나의 사진 앨범</h1>
    <p class="hint">그림을 누르면 크게 볼 수 있어요.</p>

    <!-- 그림을 더 넣으려면 images 폴더에 그림 파일을 가져오고, 아래 <figure> 하나를 복사해서 src를 바꿔요. -->
    <main class="album">
      <figure>
        <img src="images/sun.svg" alt="해가 뜬 들판" />
        <figcaption>해가 뜬 들판</figcaption>
      </figure>
      <figure>
        <img src="images/sea.svg" alt="배가 떠 있는 바다" />
        <figcaption>배가 떠 있는 바다</figcaption>
      </figure>
      <figure>
        <img src="images/night.svg" alt="달이 뜬 밤" />
        <figcaption>달이 뜬 밤</figcaption>
      </figure>
    </main>

    <div id="viewer" class="viewer hidden">
      <img id="viewer-image" src="images/sun.svg" alt="" />
      <button id="viewer-close" type="button">닫기</button>
    </div>
`,
        { script: true },
      ),
    ],
    [
      'style.css',
      `/* 먼저 바꿔 보세요: 그림의 크기(width)나 둥근 모서리(border-radius)를 바꿔 보세요. */
body {
  font-family: sans-serif;
  background-color: #fefce8;
  margin: 24px;
}

.hint {
  color: #57534e;
}

.album {
  display: flex;
  flex-wrap: wrap;
  gap: 16px;
}

figure {
  margin: 0;
  background-color: white;
  padding: 8px;
  border-radius: 12px;
}

figure img {
  width: 200px;
  border-radius: 8px;
  cursor: pointer;
}

figcaption {
  text-align: center;
  margin-top: 4px;
}

.viewer {
  position: fixed;
  inset: 0;
  background-color: rgba(0, 0, 0, 0.8);
  display: flex;
  flex-direction: column;
  align-items: center;
  justify-content: center;
  gap: 16px;
}

.viewer img {
  max-width: 90%;
  max-height: 80%;
}

.hidden {
  display: none;
}
`,
    ],
    [
      'script.js',
      `// 그림을 누르면 크게 보여 주는 코드예요.
// 먼저 바꿔 보세요: 닫기 단추의 글자를 바꾸거나, 콘솔에 나오는 말을 바꿔 보세요.
const viewer = document.getElementById('viewer');
const viewerImage = document.getElementById('viewer-image');

for (const image of document.querySelectorAll('.album img')) {
  image.addEventListener('click', () => {
    viewerImage.src = image.src;
    viewerImage.alt = image.alt;
    viewer.classList.remove('hidden');
    console.log(image.alt + ' 그림을 크게 봐요.');
  });
}

document.getElementById('viewer-close').addEventListener('click', () => {
  viewer.classList.add('hidden');
});
`,
    ],
    [
      'images/sun.svg',
      picture('#bae6fd', '#86efac', '<circle cx="300" cy="80" r="45" fill="#facc15" />\n  <rect x="80" y="150" width="20" height="60" fill="#92400e" />\n  <circle cx="90" cy="135" r="40" fill="#16a34a" />'),
    ],
    [
      'images/sea.svg',
      picture('#e0f2fe', '#0284c7', '<polygon points="150,200 250,200 230,225 170,225" fill="#b45309" />\n  <polygon points="200,110 200,195 260,195" fill="#f8fafc" />\n  <circle cx="80" cy="70" r="30" fill="#fde047" />'),
    ],
    [
      'images/night.svg',
      picture('#1e1b4b', '#14532d', '<circle cx="290" cy="80" r="40" fill="#fef9c3" />\n  <circle cx="305" cy="70" r="36" fill="#1e1b4b" />\n  <circle cx="80" cy="50" r="3" fill="white" />\n  <circle cx="150" cy="100" r="2" fill="white" />\n  <circle cx="210" cy="40" r="3" fill="white" />'),
    ],
  ],
};

const quiz = {
  id: 'quiz',
  files: [
    [
      'index.html',
      page(
        '우리 반 퀴즈',
        `    <!-- 먼저 바꿔 보세요: 퀴즈 제목을 바꾸고, script.js의 questions에 내 문제를 넣어 보세요. -->
    <h1>우리 반 퀴즈</h1>
    <p id="question" class="question">문제가 여기에 나와요.</p>
    <div id="choices" class="choices"></div>
    <p id="result" class="result"></p>
    <p class="score">점수: <span id="score">0</span></p>
    <button id="next" type="button">다음 문제</button>
`,
        { script: true },
      ),
    ],
    [
      'style.css',
      `/* 먼저 바꿔 보세요: 단추의 색(background-color)을 바꿔 보세요. */
body {
  font-family: sans-serif;
  background-color: #f5f3ff;
  margin: 24px;
}

.question {
  font-size: 1.4em;
  font-weight: bold;
}

.choices {
  display: flex;
  flex-wrap: wrap;
  gap: 8px;
}

button {
  font-size: 1.1em;
  padding: 10px 18px;
  border: none;
  border-radius: 10px;
  background-color: #7c3aed;
  color: white;
  cursor: pointer;
}

button:disabled {
  background-color: #a8a29e;
}

.result {
  min-height: 1.5em;
}

.score {
  font-size: 1.2em;
}
`,
    ],
    [
      'script.js',
      `// 먼저 바꿔 보세요: 아래 questions에 문제를 더 넣거나 바꿔 보세요.
// text는 문제, choices는 보기, answer는 정답 보기의 글자예요.
const questions = [
  { text: '우리나라의 수도는 어디일까요?', choices: ['부산', '서울', '대구'], answer: '서울' },
  { text: '3 + 4는 얼마일까요?', choices: ['6', '7', '8'], answer: '7' },
  { text: '무지개의 색은 모두 몇 가지일까요?', choices: ['5가지', '7가지', '9가지'], answer: '7가지' },
];

let current = 0;
let score = 0;

const questionText = document.getElementById('question');
const choiceBox = document.getElementById('choices');
const resultText = document.getElementById('result');
const scoreText = document.getElementById('score');
const nextButton = document.getElementById('next');

function showQuestion() {
  const question = questions[current];
  questionText.textContent = (current + 1) + '번. ' + question.text;
  resultText.textContent = '';
  choiceBox.replaceChildren();
  for (const choice of question.choices) {
    const button = document.createElement('button');
    button.type = 'button';
    button.textContent = choice;
    button.addEventListener('click', () => check(choice));
    choiceBox.append(button);
  }
  nextButton.disabled = true;
}

function check(choice) {
  for (const button of choiceBox.querySelectorAll('button')) button.disabled = true;
  if (choice === questions[current].answer) {
    score = score + 10;
    resultText.textContent = '정답이에요! 🎉';
  } else {
    resultText.textContent = '아쉬워요. 정답은 ' + questions[current].answer + '이에요.';
  }
  scoreText.textContent = score;
  nextButton.disabled = current === questions.length - 1;
}

nextButton.addEventListener('click', () => {
  current = current + 1;
  showQuestion();
});

showQuestion();
`,
    ],
  ],
};

const canvasGame = {
  id: 'canvas-game',
  files: [
    [
      'index.html',
      page(
        '별 모으기 게임',
        `    <!-- 먼저 바꿔 보세요: 게임 제목을 바꾸고, script.js에서 speed(빠르기)를 바꿔 보세요. -->
    <h1>별 모으기 게임</h1>
    <p>게임 화면을 한 번 누른 다음 화살표 키로 움직여 별을 모아요.</p>
    <canvas id="game" width="480" height="320" tabindex="0"></canvas>
    <p>모은 별: <span id="score">0</span>개</p>
`,
        { script: true },
      ),
    ],
    [
      'style.css',
      `/* 먼저 바꿔 보세요: 게임 화면의 테두리(border) 색을 바꿔 보세요. */
body {
  font-family: sans-serif;
  background-color: #ecfdf5;
  margin: 24px;
}

canvas {
  background-color: #0f172a;
  border: 4px solid #10b981;
  border-radius: 8px;
}
`,
    ],
    [
      'script.js',
      `// 화살표 키로 움직이는 네모가 별을 모으는 게임이에요.
// 먼저 바꿔 보세요: speed를 바꾸면 빠르기가, player의 color를 바꾸면 색이 바뀌어요.
const canvas = document.getElementById('game');
const pen = canvas.getContext('2d');
const scoreText = document.getElementById('score');

const speed = 4;
const player = { x: 40, y: 40, size: 28, color: '#facc15' };
const star = { x: 300, y: 200, size: 16 };
const keys = {};
let score = 0;

// 눌린 키를 기억해요. 화살표 키는 페이지가 움직이지 않게 막아요.
window.addEventListener('keydown', (event) => {
  keys[event.key] = true;
  if (event.key.startsWith('Arrow')) event.preventDefault();
});
window.addEventListener('keyup', (event) => {
  keys[event.key] = false;
});

function moveStar() {
  star.x = 20 + Math.random() * (canvas.width - 40);
  star.y = 20 + Math.random() * (canvas.height - 40);
}

function update() {
  if (keys.ArrowLeft) player.x = player.x - speed;
  if (keys.ArrowRight) player.x = player.x + speed;
  if (keys.ArrowUp) player.y = player.y - speed;
  if (keys.ArrowDown) player.y = player.y + speed;
  // 화면 밖으로 나가지 않게 해요.
  player.x = Math.max(0, Math.min(canvas.width - player.size, player.x));
  player.y = Math.max(0, Math.min(canvas.height - player.size, player.y));

  const centerX = player.x + player.size / 2;
  const centerY = player.y + player.size / 2;
  if (Math.abs(centerX - star.x) < 24 && Math.abs(centerY - star.y) < 24) {
    score = score + 1;
    scoreText.textContent = score;
    moveStar();
  }
}

function draw() {
  pen.clearRect(0, 0, canvas.width, canvas.height);
  pen.fillStyle = '#fde047';
  pen.beginPath();
  pen.arc(star.x, star.y, star.size / 2, 0, Math.PI * 2);
  pen.fill();
  pen.fillStyle = player.color;
  pen.fillRect(player.x, player.y, player.size, player.size);
}

// 게임 반복: 1초에 약 60번 움직이고 다시 그려요.
function loop() {
  update();
  draw();
  requestAnimationFrame(loop);
}

loop();
`,
    ],
  ],
};

export const starterProjects = [blank, aboutMe, album, quiz, canvasGame];
