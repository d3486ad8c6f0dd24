#include "velmo/applemusic/mac_apple_music_player.h"
