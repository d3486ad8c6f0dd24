#include "velmo_mac_direct/applemusic/mac_apple_music_player.h"
