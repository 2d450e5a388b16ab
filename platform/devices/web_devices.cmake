# The browser's devices: filled in with the web host.
