// Short Korean labels of a past moment, as pupils read them next to what was saved.

const pad = (number) => String(number).padStart(2, '0');

// The time of day ("14:05") for a moment of today, else its day ("12월 3일"), with the
// year when it is not this year's ("2025년 12월 3일").
export function dayOrTimeLabel(time, now = new Date()) {
  const moment = new Date(time);
  if (moment.toDateString() === now.toDateString()) return `${pad(moment.getHours())}:${pad(moment.getMinutes())}`;
  const day = `${moment.getMonth() + 1}월 ${moment.getDate()}일`;
  return moment.getFullYear() === now.getFullYear() ? day : `${moment.getFullYear()}년 ${day}`;
}

// The time of day with seconds ("09:05:07").
export function clockLabel(time) {
  const moment = new Date(time);
  return [moment.getHours(), moment.getMinutes(), moment.getSeconds()].map(pad).join(':');
}
