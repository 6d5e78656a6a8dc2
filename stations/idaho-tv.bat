@ECHO OFF
kavorn-view idaho-tv.txt
