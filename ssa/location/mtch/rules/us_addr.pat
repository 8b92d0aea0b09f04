\POST_START
SOUNDEX {SN} {XS}
\POST_END
; Patterns for United States street addresses. Token classes: D direction,
; T street type, U unit, H route qualifier, O ordinal word, W name word
; written short, & the join of an intersection, ^ number, ? unknown words,
; > number followed by letters (1ST, 12A), - / # single characters.
;
; Patterns run in this order; each removes (retypes to 0) the tokens it has
; used, so the later ones see what is left.

; --- Units: APT 5, SUITE # 210, UNIT 2B, #7, anywhere in the text ---
*U | \# | &
COPY_A [1] {UT}
COPY [3] {UN}
RETYPE [1] 0
RETYPE [2] 0
RETYPE [3] 0

*U | &
COPY_A [1] {UT}
COPY [2] {UN}
RETYPE [1] 0
RETYPE [2] 0

*\# | &
COPY "#" {UT}
COPY [2] {UN}
RETYPE [1] 0
RETYPE [2] 0

; --- House number at the start: 123 1/2, 101-105, 123-A, 12A, 123 ---
^ | ^ | \/ | ^
COPY [1] {HN}
COPY [2] {HS}
CONCAT "/" {HS}
CONCAT [4] {HS}
RETYPE [1] 0
RETYPE [2] 0
RETYPE [3] 0
RETYPE [4] 0

^ | - | ^
COPY [1] {HN}
COPY [3] {HR}
RETYPE [1] 0
RETYPE [2] 0
RETYPE [3] 0

^ | - | +
COPY [1] {HN}
COPY [3] {HS}
RETYPE [1] 0
RETYPE [2] 0
RETYPE [3] 0

> | !T
COPY [1](n) {HN}
COPY [1](-c) {HS}
RETYPE [1] 0

^
COPY [1] {HN}
RETYPE [1] 0

; --- Numbered routes: US HWY 89, STATE HWY 360, NFS RD 211, HWY 12 ---
*H | T = "HWY","RD","RTE" | ^
COPY_A [1] route
CONCAT " " route
CONCAT_A [2] route
COPY route {PT}
RETYPE [1] 0
RETYPE [2] 0
RETYPE [3] ?

*T = "HWY","RTE" | ^
COPY_A [1] {PT}
RETYPE [1] 0
RETYPE [2] ?

; --- A house number written last: MAIN ST 123 ---
*^ [{HN} = ""] | $
COPY [1] {HN}
RETYPE [1] 0

; --- ST before a name and a type stands for SAINT: ST MARYS RD ---
T =A= "ST" | ? | T
RETYPE [1] ? "SAINT" "SAINT"

D | T =A= "ST" | ? | T
RETYPE [2] ? "SAINT" "SAINT"

; --- Words that stand for others: FIRST -> 1ST, CRK -> CREEK ---
*O
COPY_A [1] word
RETYPE [1] > word word

*O
COPY_A [1] word
RETYPE [1] > word word

*W
COPY_A [1] word
RETYPE [1] ? word word

*W
COPY_A [1] word
RETYPE [1] ? word word

*W
COPY_A [1] word
RETYPE [1] ? word word

; --- A type written before the name: AVENUE B, [N] ROAD 12 ---
T | ? | $
COPY_A [1] {PT}
RETYPE [1] 0

T | ? | D | $
COPY_A [1] {PT}
RETYPE [1] 0

T | ? | \&
COPY_A [1] {PT}
RETYPE [1] 0

D | T | ? | $
COPY_A [2] {PT}
RETYPE [2] 0

; --- Directions, ordinals and numbers that name a street (SOUTH ST, 1ST AVE,
; 1 RD, 71 RANCH RD) become name words ---
*D | T
RETYPE [1] ?

*D | T
RETYPE [1] ?

; A direction word after a direction, with nothing behind it, is the name
; (SW SOUTH, N WEST, & SW SOUTH)
D | D | $
RETYPE [2] ?

*\& | D | D | $
RETYPE [3] ?

*> | T
RETYPE [1] ?

*> | T
RETYPE [1] ?

*> | D
RETYPE [1] ?

^ | T
RETYPE [1] ?

^ | ?
RETYPE [1] ?

; --- The second street of an intersection: ... & [D] NAME [TYPE] [D] ---
*\& | D | ? | T | D
COPY_A [2] {P2}
COPY_S [3] {S2}
COPY_A [4] {T2}
COPY_A [5] {D2}
RETYPE [1] 0
RETYPE [2] 0
RETYPE [3] 0
RETYPE [4] 0
RETYPE [5] 0

*\& | D | ? | T
COPY_A [2] {P2}
COPY_S [3] {S2}
COPY_A [4] {T2}
RETYPE [1] 0
RETYPE [2] 0
RETYPE [3] 0
RETYPE [4] 0

*\& | D | ? | D
COPY_A [2] {P2}
COPY_S [3] {S2}
COPY_A [4] {D2}
RETYPE [1] 0
RETYPE [2] 0
RETYPE [3] 0
RETYPE [4] 0

*\& | D | ?
COPY_A [2] {P2}
COPY_S [3] {S2}
RETYPE [1] 0
RETYPE [2] 0
RETYPE [3] 0

*\& | ? | T | D
COPY_S [2] {S2}
COPY_A [3] {T2}
COPY_A [4] {D2}
RETYPE [1] 0
RETYPE [2] 0
RETYPE [3] 0
RETYPE [4] 0

*\& | ? | T
COPY_S [2] {S2}
COPY_A [3] {T2}
RETYPE [1] 0
RETYPE [2] 0
RETYPE [3] 0

*\& | ? | D
COPY_S [2] {S2}
COPY_A [3] {D2}
RETYPE [1] 0
RETYPE [2] 0
RETYPE [3] 0

*\& | ?
COPY_S [2] {S2}
RETYPE [1] 0
RETYPE [2] 0

; --- The street: [D] NAME [TYPE] [D] ---
D | ? | T | D
COPY_A [1] {PD}
COPY_S [2] {SN}
COPY_A [3] {ST}
COPY_A [4] {SD}
EXIT

D | ? | T
COPY_A [1] {PD}
COPY_S [2] {SN}
COPY_A [3] {ST}
EXIT

D | ? | D
COPY_A [1] {PD}
COPY_S [2] {SN}
COPY_A [3] {SD}
EXIT

D | ?
COPY_A [1] {PD}
COPY_S [2] {SN}
EXIT

? | T | D
COPY_S [1] {SN}
COPY_A [2] {ST}
COPY_A [3] {SD}
EXIT

? | T
COPY_S [1] {SN}
COPY_A [2] {ST}
EXIT

? | D
COPY_S [1] {SN}
COPY_A [2] {SD}
EXIT

?
COPY_S [1] {SN}
EXIT
