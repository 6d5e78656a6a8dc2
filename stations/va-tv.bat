@ECHO OFF
kavorn-view va-tv.txt
