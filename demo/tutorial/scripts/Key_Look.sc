qmEntitySay("Hero", "TU0006")
