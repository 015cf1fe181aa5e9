// Service worker of the virtual server.
