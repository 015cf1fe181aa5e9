document.getElementById('boot-status').dataset.ready = 'true';
