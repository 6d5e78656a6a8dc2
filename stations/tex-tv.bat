@ECHO OFF
kavorn-view tex-tv.txt
