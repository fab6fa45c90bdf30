#!/usr/bin/perl
# SPDX-License-Identifier: GPL-3.0-or-later
# The documents a new user reads: every relative link and picture in
# README.md and docs/*.md leads to a file that exists, and a link's #anchor
# to a heading (or an explicit anchor) of the page it names; README's two
# set-up commands, ./run and ./test, stand within its first 40 lines.
#   tests/doc_links_test.pl SOURCE_DIR
use strict;
use warnings;

my $root = shift or die "usage: $0 SOURCE_DIR\n";
chdir $root or die "$root: $!\n";
my @pages = ('README.md', sort glob('docs/*.md'));
my $faults = 0;

sub fault { print "$_[0]\n"; $faults++; }

sub read_lines {
  my ($path) = @_;
  open(my $in, '<:encoding(UTF-8)', $path) or return ();
  my @lines = <$in>;
  return @lines;
}

# The page's lines outside fenced code blocks, with inline code taken out.
sub prose {
  my $fenced = 0;
  my @out;
  for (@_) {
    if (/^\s*```/) { $fenced = !$fenced; push @out, ''; next; }
    (my $line = $_) =~ s/`[^`]*`//g;
    push @out, $fenced ? '' : $line;
  }
  return @out;
}

# The anchors a page offers: each heading as its slug (lower case, spaces
# to hyphens, other punctuation dropped, a repeated slug numbered), and
# explicit <a id="..."> / <a name="...">.
my %anchors_of;
sub anchors {
  my ($page) = @_;
  return $anchors_of{$page} if $anchors_of{$page};
  my (%anchors, %seen);
  for (prose(read_lines($page))) {
    $anchors{$1} = 1 while /<a\s+(?:id|name)="([^"]+)"/g;
    next unless /^#{1,6}\s+(.*?)\s*#*\s*$/;
    my $slug = lc $1;
    $slug =~ s/[^\w\- ]//g;
    $slug =~ s/ /-/g;
    my $n = $seen{$slug}++;
    $anchors{$n ? "$slug-$n" : $slug} = 1;
  }
  return $anchors_of{$page} = \%anchors;
}

for my $page (@pages) {
  my $dir = $page =~ m{^(.*)/} ? $1 : '.';
  my $number = 0;
  for my $line (prose(read_lines($page))) {
    $number++;
    while ($line =~ /!?\[[^\]]*\]\(\s*<?([^)\s>]+)>?(?:\s+"[^"]*")?\s*\)/g) {
      my $target = $1;
      next if $target =~ m{^[a-z][a-z0-9+.-]*:}i;    # https:, mailto: and the like
      my ($path, $anchor) = $target =~ /^([^#]*)(?:#(.*))?$/;
      my $file = $path eq '' ? $page : "$dir/$path";
      1 while $file =~ s{(^|/)\./}{$1};
      1 while $file =~ s{[^/]+/\.\./}{};
      if ($path ne '' && !-e $file) {
        fault("$page:$number: $target: no file $file");
      } elsif (defined $anchor && $file =~ /\.md$/ && !anchors($file)->{$anchor}) {
        fault("$page:$number: $target: no heading #$anchor in $file");
      }
    }
  }
}

my @readme = read_lines('README.md');
for my $command ('./run', './test') {
  my ($at) = grep { $readme[$_] =~ /^\s{4,}\Q$command\E(\s|$)/ } 0 .. $#readme;
  if (!defined $at) {
    fault("README.md does not show $command as a command line");
  } elsif ($at >= 40) {
    fault("README.md shows $command first at line " . ($at + 1) . ", after the first 40");
  }
}

print $faults ? "$faults faults in the documents\n"
              : scalar(@pages) . " documents: every link leads somewhere\n";
exit($faults ? 1 : 0);
