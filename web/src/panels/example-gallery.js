// The home view's example gallery ("예제로 시작하기"): one card per example project, shown
// and hidden by its button. What a card does is handed in (bindExampleGallery).

import { dom } from '../base/dom.js';
import { messages } from '../base/messages.js';
import { starterProjects } from '../base/starter-projects.js';

let start = () => {};

// The button shows and hides the gallery; onStart(id) is called with the chosen example's id.
export function bindExampleGallery({ onStart }) {
  start = onStart;
  dom.startExample.addEventListener('click', toggleExampleGallery);
}

function buildCard({ id }) {
  const { title, text } = messages.examples[id];
  const card = document.createElement('button');
  card.type = 'button';
  card.className = 'example-card';
  card.dataset.example = id;
  const name = document.createElement('span');
  name.className = 'example-card-title';
  name.textContent = title;
  const line = document.createElement('span');
  line.className = 'example-card-text';
  line.textContent = text;
  card.append(name, line);
  card.addEventListener('click', () => start(id));
  return card;
}

function renderGallery() {
  const lead = document.createElement('p');
  lead.className = 'example-gallery-lead';
  lead.textContent = messages.exampleGalleryTitle;
  const grid = document.createElement('div');
  grid.className = 'example-grid';
  grid.append(...starterProjects.map(buildCard));
  dom.exampleGallery.replaceChildren(lead, grid);
}

function toggleExampleGallery() {
  const opening = dom.exampleGallery.classList.contains('hidden');
  if (!opening) {
    closeExampleGallery();
    return;
  }
  if (!dom.exampleGallery.firstChild) renderGallery();
  dom.exampleGallery.classList.remove('hidden');
  dom.startExample.setAttribute('aria-expanded', 'true');
  dom.exampleGallery.querySelector('.example-card')?.focus();
}

export function closeExampleGallery() {
  dom.exampleGallery.classList.add('hidden');
  dom.startExample.setAttribute('aria-expanded', 'false');
}
