#include "velmo_mac_direct/radio/sonic_service.h"
