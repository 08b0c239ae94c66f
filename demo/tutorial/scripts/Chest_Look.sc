qmEntitySay("Hero", "TU0003")
