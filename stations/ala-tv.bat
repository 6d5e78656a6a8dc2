@ECHO OFF
kavorn-view ala-tv.txt
