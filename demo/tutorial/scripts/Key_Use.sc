qmEntitySay("Hero", "TU0007")
