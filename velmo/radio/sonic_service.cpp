#include "velmo/radio/sonic_service.h"
