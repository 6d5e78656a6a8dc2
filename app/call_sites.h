// The menu program's call sites: the number the error report gives each call
// of a run-time service that can fail.  The numbers are fixed: they are what
// users have seen since the program first shipped (each was once the line of
// its call in station_menu.cpp), and no edit of the program's text changes
// them.  A new call site takes a number no other one has.
#pragma once

#include "console/program_end.h"

namespace call_site {

// The intro.
constexpr CallSite intro_cursor{77};
constexpr CallSite intro_prompt{82};

// The menu and the tests of the choice.
constexpr CallSite menu_prompt{95};
constexpr CallSite state_choice_check{99};
constexpr CallSite print_all_choice_check{103};
constexpr CallSite exit_choice_check{106};
constexpr CallSite wrong_choice_check{110};
constexpr CallSite launch_state{117};

// Printing all the states: the prompt, the header's lines, the batch file.
constexpr CallSite print_all_cursor{122};
constexpr CallSite print_all_ready_prompt{128};
constexpr CallSite print_all_title{131};
constexpr CallSite print_all_new_line_1{132};
constexpr CallSite print_all_new_line_2{133};
constexpr CallSite print_all_date_indent{134};
constexpr CallSite print_all_date{136};
constexpr CallSite print_all_new_line_3{137};
constexpr CallSite print_all_new_line_4{138};
constexpr CallSite print_all_new_line_5{139};
constexpr CallSite print_all_command{141};

// The farewell.
constexpr CallSite farewell_cursor{146};
constexpr CallSite farewell_pause{159};
constexpr CallSite farewell_pause_check{160};

// A wrong choice.
constexpr CallSite wrong_choice_cursor{169};
constexpr CallSite alarm_tone{173};
constexpr CallSite alarm_tone_check{174};
constexpr CallSite wrong_choice_pause{176};
constexpr CallSite wrong_choice_pause_check{177};

}  // namespace call_site
