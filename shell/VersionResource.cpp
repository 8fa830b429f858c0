// The program's version record is placed here.
