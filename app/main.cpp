#include "app/station_menu.h"
#include "console/runtime.h"

int main() { runtime_main(run_station_menu); }
