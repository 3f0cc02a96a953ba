# Installing the game and building its Debian package.
