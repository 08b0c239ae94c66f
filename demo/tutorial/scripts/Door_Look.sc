qmEntitySay("Hero", "TU0002")
