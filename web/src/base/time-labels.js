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

// When a version of a file was kept, as the history list says it: "방금", "3분 전",
// "오늘 09:12", "어제 14:05", then the day with its time ("12월 3일 14:05", with the year when
// it is not this year's).
export function historyTimeLabel(time, now = new Date()) {
  const moment = new Date(time);
  const minutes = Math.floor((now.getTime() - moment.getTime()) / 60000);
  if (minutes < 1) return '방금';
  if (minutes < 60) return `${minutes}분 전`;
  const clock = `${pad(moment.getHours())}:${pad(moment.getMinutes())}`;
  if (moment.toDateString() === now.toDateString()) return `오늘 ${clock}`;
  const yesterday = new Date(now.getFullYear(), now.getMonth(), now.getDate() - 1);
  if (moment.toDateString() === yesterday.toDateString()) return `어제 ${clock}`;
  return `${dayOrTimeLabel(time, now)} ${clock}`;
}
