@ECHO OFF
kavorn-view fla-tv.txt
