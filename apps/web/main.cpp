// The game in a web page: it starts on the player's first click or key, its
// data files preloaded at /data, and ends with its last screen on the canvas.

#include "game/game.h"
#include "hosts/web/web_host.h"

int main() {
    std::unique_ptr<media::Host> host = hosts::web::createWebHost();
    const game::GameEnd end = game::runGame(*host, "/data");
    hosts::web::finishWebRun(*host, end.finalScreen, end.exitCode, end.failedFile);
    return 0;
}
