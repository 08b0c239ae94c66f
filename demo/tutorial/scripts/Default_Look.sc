-- Looking at anything without a look script of its own.
qmEntitySay("Hero", "TU0013")
