#!/usr/bin/env bash
# Makes small stand-in pictures and videos for the onboarding slides in
# ui/public/ (nodes and edges on a light canvas). Needs ffmpeg. The files are
# committed; run this again only to regenerate them.
set -euo pipefail
cd "$(dirname "$0")/.."
out=ui/public
command -v ffmpeg >/dev/null || { echo "ffmpeg is required (apt-get install ffmpeg)" >&2; exit 1; }

ff() { ffmpeg -hide_banner -loglevel error -y "$@"; }

# A node: white card with a coloured header strip and a dark outline.
node() { # x y w h colour
  echo "drawbox=x=$1:y=$2:w=$3:h=$4:color=0x18181b:t=2,drawbox=x=$(($1 + 2)):y=$(($2 + 2)):w=$(($3 - 4)):h=$(($4 - 4)):color=white:t=fill,drawbox=x=$(($1 + 2)):y=$(($2 + 2)):w=$(($3 - 4)):h=10:color=$5:t=fill"
}
# An edge drawn as a thin bar between two nodes.
edge() { # x y w
  echo "drawbox=x=$1:y=$2:w=$3:h=3:color=0x10b981:t=fill"
}
# The canvas's dotted grid.
grid="geq=lum='if(lt(mod(X\,20)\,2)*lt(mod(Y\,20)\,2)\,200\,250)':cb=128:cr=128"

# Slide 1: a URL node feeding two request nodes.
ff -f lavfi -i "color=c=white:s=640x480" -frames:v 1 -vf "$grid,$(node 60 190 160 100 0x10b981),$(edge 220 215 120),$(edge 220 265 120),$(node 340 120 200 100 0x3b82f6),$(node 340 260 200 100 0xf97316)" "$out/slide1.png"

# Slide 2: a chain of three nodes with a pulse travelling along the edges.
ff -f lavfi -i "color=c=white:s=480x360:d=3:r=15" -vf "$grid,$(node 30 140 110 80 0x10b981),$(edge 140 178 50),$(node 190 140 110 80 0x3b82f6),$(edge 300 178 50),$(node 350 140 110 80 0x8b5cf6),drawbox=x='140+mod(t*100\,210)':y=173:w=14:h=14:color=0x059669:t=fill" \
  -c:v libx264 -preset veryslow -crf 38 -pix_fmt yuv420p -an -movflags +faststart "$out/video-slide2.mp4"

# Slide 3: a response panel filling line by line, and two detail cards.
ff -f lavfi -i "color=c=0xfafafa:s=360x360:d=3:r=15" -vf "drawbox=x=20:y=20:w=320:h=320:color=0x18181b:t=2,drawbox=x=20:y=20:w=320:h=36:color=0x10b981:t=fill,drawbox=x=40:y=76:w='min(280\,t*200)':h=10:color=0xa1a1aa:t=fill,drawbox=x=40:y=100:w='min(220\,max(0\,t*200-60))':h=10:color=0xa1a1aa:t=fill,drawbox=x=40:y=124:w='min(250\,max(0\,t*200-120))':h=10:color=0xa1a1aa:t=fill,drawbox=x=40:y=148:w='min(180\,max(0\,t*200-180))':h=10:color=0xa1a1aa:t=fill" \
  -c:v libx264 -preset veryslow -crf 38 -pix_fmt yuv420p -an -movflags +faststart "$out/video-slide3.mp4"
ff -f lavfi -i "color=c=white:s=320x320" -frames:v 1 -vf "$(node 30 30 260 260 0x3b82f6),drawbox=x=60:y=80:w=80:h=24:color=0xd1fae5:t=fill,drawbox=x=60:y=130:w=200:h=10:color=0xd4d4d8:t=fill,drawbox=x=60:y=160:w=160:h=10:color=0xd4d4d8:t=fill,drawbox=x=60:y=190:w=180:h=10:color=0xd4d4d8:t=fill" "$out/slide3.png"
ff -f lavfi -i "color=c=white:s=320x160" -frames:v 1 -vf "$(node 20 20 280 120 0xf97316),drawbox=x=45:y=60:w=120:h=12:color=0xd4d4d8:t=fill,drawbox=x=45:y=90:w=200:h=12:color=0xd4d4d8:t=fill" "$out/slide3(2).png"

ls -l "$out"
