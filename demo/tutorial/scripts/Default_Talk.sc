-- Talking to anything without a talk script of its own.
qmEntitySay("Hero", "TU0014")
