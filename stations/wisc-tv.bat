@ECHO OFF
kavorn-view wisc-tv.txt
